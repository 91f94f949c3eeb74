"""examples/batch_dask.py as a user runs it: on a folder, on a local cluster of its own."""

import json
import os
import pathlib
import shutil
import subprocess
import sys

import pytest

from conftest import CORPUS

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "batch_dask.py")
GOOD = os.path.join(CORPUS, "camera", "Canon EOS 5D.jpg")


def run_example(*arguments):
    return subprocess.run(
        [sys.executable, SCRIPT, *map(str, arguments)], capture_output=True, text=True, timeout=600, check=False
    )


@pytest.fixture()
def pictures(tmp_path):
    folder = tmp_path / "pictures"
    folder.mkdir()
    shutil.copy(GOOD, folder / "good.jpg")
    (folder / "cut.jpg").write_bytes(pathlib.Path(GOOD).read_bytes()[:2000])
    return folder


def test_an_existing_output_is_kept_without_overwrite(pictures, tmp_path):
    output = tmp_path / "results.jsonl"
    output.write_text("earlier results\n")
    run = run_example(pictures, "--output", output, "--workers", 1)
    assert run.returncode == 2
    assert str(output) in run.stderr and "--overwrite" in run.stderr
    assert output.read_text() == "earlier results\n"


def test_refused_files_are_named_and_every_file_has_its_line(pictures, tmp_path):
    output = tmp_path / "results.jsonl"
    output.write_text("earlier results\n")
    run = run_example(pictures, "--output", output, "--workers", 1, "--overwrite")
    assert run.returncode == 1, run.stderr
    assert f"{pictures / 'cut.jpg'}: refused: " in run.stderr
    assert "good.jpg" not in run.stderr
    lines = [json.loads(line) for line in output.read_text().splitlines()]
    assert [(pathlib.Path(line["file"]).name, line["status"]) for line in lines] == [
        ("cut.jpg", "refused"),
        ("good.jpg", "analysed"),
    ]


def test_a_folder_without_pictures_is_an_error(tmp_path):
    run = run_example(tmp_path, "--output", tmp_path / "results.jsonl")
    assert run.returncode == 2
    assert "no .jpg or .jpeg files" in run.stderr
    assert not (tmp_path / "results.jsonl").exists()
