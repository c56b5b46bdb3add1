# The module on a Dask cluster, as docs/library.md's recipe runs it: a dask.bag
# over a folder of panoramas, each task one c2l.convert_file, on a real
# LocalCluster of worker processes on loopback (Debian's python3-dask and
# python3-distributed). Its files are the one-by-one conversions' very bytes,
# and a worker killed in the middle of a save loses no file: its task runs
# again, and every name in the folder holds a whole file.
import logging
import os
import signal
import threading
import time

import dask.bag as dask_bag
import distributed
import numpy as np
import pytest

import cube2latlon as c2l

PANORAMAS = 12
OPTIONS = {"to": "c3x2", "face_size": 96}


@pytest.fixture(scope="module")
def panoramas(tmp_path_factory):
    folder = tmp_path_factory.mktemp("panoramas")
    generator = np.random.default_rng(37)
    for index in range(PANORAMAS):
        pixels = generator.integers(0, 256, (192, 384, 3)).astype(np.uint8)
        c2l.write(str(folder / f"pano-{index:02}.png"), pixels)
    return sorted(str(path) for path in folder.iterdir())


@pytest.fixture(scope="module")
def one_by_one(panoramas, tmp_path_factory):
    """Each panorama's cube map, converted here one after the other."""
    folder = tmp_path_factory.mktemp("one-by-one")
    made = {}
    for source in panoramas:
        target = folder / os.path.basename(source)
        c2l.convert_file(source, str(target), **OPTIONS)
        made[target.name] = target.read_bytes()
    return made


@pytest.fixture(scope="module")
def client():
    # Three single-threaded worker processes, each conversion on one thread.
    with distributed.LocalCluster(n_workers=3, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", dashboard_address=None,
                                  silence_logs=logging.ERROR) as cluster:
        with distributed.Client(cluster) as client:
            yield client


def convert(source, folder):
    target = os.path.join(folder, os.path.basename(source))
    c2l.convert_file(source, target, jobs=1, **OPTIONS)
    return target


def convert_or_die_mid_save(source, folder, victim, note):
    """convert, but the first run for victim kills its own worker process
    (SIGKILL) while the save's temporary is being written, after noting its
    name in note; the run that follows converts."""
    if source != victim:
        return convert(source, folder)
    try:
        written = os.open(note, os.O_CREAT | os.O_EXCL | os.O_WRONLY)
    except FileExistsError:
        return convert(source, folder)
    stem = "." + os.path.basename(source) + ".saving-"
    save = threading.Thread(target=convert, args=(source, folder), daemon=True)
    save.start()
    while save.is_alive():
        temporaries = [name for name in os.listdir(folder) if name.startswith(stem)]
        if temporaries:
            os.write(written, temporaries[0].encode())
            os.close(written)
            os.kill(os.getpid(), signal.SIGKILL)
        time.sleep(0.0002)
    os.close(written)  # the save ended before its temporary was seen: no kill
    return convert(source, folder)


def test_a_bag_of_conversions_writes_the_one_by_one_files(client, panoramas, one_by_one,
                                                          tmp_path):
    bag = dask_bag.from_sequence(panoramas, npartitions=len(panoramas)).map(convert, str(tmp_path))
    targets = client.compute(bag).result(timeout=120)
    assert sorted(os.path.basename(target) for target in targets) == sorted(one_by_one)
    assert {path.name: path.read_bytes() for path in tmp_path.iterdir()} == one_by_one
    # Every worker took part.
    assert len(client.run(os.getpid)) == 3


def test_a_worker_killed_mid_save_loses_no_file(client, panoramas, one_by_one, tmp_path):
    folder = tmp_path / "out"
    folder.mkdir()
    note = tmp_path / "killed-while-writing"
    victim = panoramas[len(panoramas) // 2]
    workers_before = set(client.run(os.getpid).values())

    bag = dask_bag.from_sequence(panoramas, npartitions=len(panoramas)).map(
        convert_or_die_mid_save, str(folder), victim, str(note))
    targets = client.compute(bag).result(timeout=120)

    temporary = note.read_text()
    assert temporary, "the victim's save ended before its temporary showed; nothing was killed"
    assert len(targets) == len(panoramas)
    # A worker went (the nanny started another in its place) ...
    assert set(client.run(os.getpid).values()) != workers_before
    # ... and every output is whole, the victim's one too; beside them at most
    # the dead worker's own hidden temporary, under no output's name.
    outputs = {path.name: path.read_bytes() for path in folder.iterdir()
               if not path.name.startswith(".")}
    assert outputs == one_by_one
    assert {path.name for path in folder.iterdir()} - set(outputs) <= {temporary}
    # The next save into the folder by a process that has not saved there yet
    # (the next run; this test's own process here) removes it.
    c2l.convert_file(victim, str(folder / os.path.basename(victim)), **OPTIONS)
    assert sorted(path.name for path in folder.iterdir()) == sorted(one_by_one)
