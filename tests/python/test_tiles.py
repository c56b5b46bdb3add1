# cube2latlon.tiles: the tile set the converter's --to tiles makes, byte for
# byte, by the same names; its refusals in the converter's words without dashes.
import json
import os

import pytest

import cube2latlon as c2l


def files_of(folder):
    """Every file of a tile set, by its path in the set, with its bytes."""
    found = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as file:
                found[os.path.relpath(path, folder)] = file.read()
    return found


@pytest.mark.parametrize("viewer, options", [
    ("pannellum", dict(tile_size=32, face_size=40, format="png")),
    ("marzipano", dict(tile_size=16, format="webp", quality=80)),
    ("psv", dict(tile_size=16, fallback_size=32)),
])
def test_tiles_are_the_converters_set(converter, sources, tmp_path, viewer, options):
    flags = []
    for name, value in options.items():
        flags += ["--" + name.replace("_", "-"), value]
    converter("--to", "tiles", sources["pano.png"], tmp_path / "cli", "--viewer", viewer, *flags)
    c2l.tiles(sources["pano.png"], tmp_path / "module", viewer=viewer, **options)
    made = files_of(tmp_path / "module")
    assert made == files_of(tmp_path / "cli")
    assert "index.html" in made


def test_the_config_names_every_level(sources, tmp_path):
    c2l.tiles(str(sources["pano.png"]), str(tmp_path / "set"), tile_size=16, face_size=40,
              format="png", jobs=2)
    with open(tmp_path / "set" / "config.json") as file:
        multires = json.load(file)["multiRes"]
    assert (multires["tileResolution"], multires["cubeResolution"], multires["maxLevel"]) == \
        (16, 40, 3)
    for level, tiles in [(1, 1), (2, 2), (3, 3)]:
        assert len(os.listdir(tmp_path / "set" / str(level))) == 6 * tiles * tiles


def test_a_full_folder_is_replaced_only_with_force(sources, tmp_path):
    (tmp_path / "set").mkdir()
    (tmp_path / "set" / "mine.txt").write_text("keep")
    with pytest.raises(c2l.WriteError, match="replace it with --force"):
        c2l.tiles(sources["pano.png"], tmp_path / "set", tile_size=16)
    assert os.listdir(tmp_path / "set") == ["mine.txt"]
    c2l.tiles(sources["pano.png"], tmp_path / "set", tile_size=16, force=True)
    assert "config.json" in os.listdir(tmp_path / "set")


@pytest.mark.parametrize("options, error, words", [
    (dict(tile_size=8), c2l.OptionsError, "tile size needs a number from 16 to 8192, not 8"),
    (dict(viewer="other"), c2l.OptionsError, "viewer needs pannellum, marzipano, psv, krpano"),
    (dict(format="hdr"), c2l.OptionsError, "format of tiles needs jpeg, webp or png, not hdr"),
    (dict(src="fisheye"), c2l.OptionsError, "from of tiles needs auto, equirect or a cube"),
    (dict(face_size=41, tile_size=16), c2l.OptionsError, "40 or 44"),
    (dict(tile_size="16"), TypeError, "tile_size needs"),
])
def test_refusals_name_what_is_wrong(sources, tmp_path, options, error, words):
    with pytest.raises(error, match=words):
        c2l.tiles(sources["pano.png"], tmp_path / "set", **options)
    assert not (tmp_path / "set").exists()
