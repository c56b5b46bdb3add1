#!/usr/bin/env python3
"""The library's Dask recipe with 1 worker and with W, side by side.

A folder of PANORAMAS equirectangular panoramas (random uint8 RGB, 2048 x 1024)
becomes their cube maps (c3x2, 512-texel faces, PNG) through a dask.bag of
c2l.convert_file calls, one task per file, on a LocalCluster of single-threaded
worker processes (jobs=1 in each task): once with one worker, once with each
count in WORKERS. The cluster is started before the clock, and each count's run
is the best of REPEATS. Prints the wall times, the speed-up over one worker and
that ratio over W (the goal: at least 0.85), and checks that every run wrote
the one-worker run's very bytes. Run with the module on the path:
    PYTHONPATH=build/release/python /usr/bin/python3 bench/dask_scaling.py [W ...]
"""
import logging
import os
import sys
import tempfile
import time

import dask.bag as dask_bag
import distributed
import numpy as np

import cube2latlon as c2l

PANORAMAS = 40
REPEATS = 2


def convert(source, folder):
    target = os.path.join(folder, os.path.basename(source))
    c2l.convert_file(source, target, to="c3x2", face_size=512, jobs=1)
    return target


def run(workers, sources, folder):
    with distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", dashboard_address=None,
                                  silence_logs=logging.ERROR) as cluster:
        with distributed.Client(cluster) as client:
            client.wait_for_workers(workers)
            best = float("inf")
            for repeat in range(REPEATS):
                out = os.path.join(folder, f"w{workers}-{repeat}")
                os.mkdir(out)
                bag = dask_bag.from_sequence(sources, npartitions=len(sources)).map(convert, out)
                started = time.perf_counter()
                client.compute(bag).result()
                best = min(best, time.perf_counter() - started)
    files = {name: open(os.path.join(out, name), "rb").read() for name in os.listdir(out)}
    return best, files


def main():
    counts = [int(word) for word in sys.argv[1:]] or [os.cpu_count()]
    with tempfile.TemporaryDirectory() as folder:
        generator = np.random.default_rng(1)
        sources = []
        for index in range(PANORAMAS):
            source = os.path.join(folder, f"pano-{index:02}.png")
            c2l.write(source, generator.integers(0, 256, (1024, 2048, 3)).astype(np.uint8))
            sources.append(source)
        one, expected = run(1, sources, folder)
        print(f"1 worker: {one:.2f} s for {PANORAMAS} panoramas")
        for workers in counts:
            wall, files = run(workers, sources, folder)
            assert files == expected, f"{workers} workers wrote other bytes"
            speedup = one / wall
            print(f"{workers} workers: {wall:.2f} s, {speedup:.2f} x one worker, "
                  f"{speedup / workers:.2f} of {workers} x; the same bytes")


if __name__ == "__main__":
    main()
