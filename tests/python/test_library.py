"""The exemplar library from Python: learning, listing, and the library an analysis reads."""

import os

import pytest

import pellvane
from conftest import CORPUS

ORIGINAL = os.path.join(CORPUS, "camera", "Canon EOS 1000D.jpg")
PROCESSED = os.path.join(CORPUS, "edited", "Photoshop (1).jpg")


@pytest.fixture()
def library(tmp_path, monkeypatch):
    # No test may touch the user's own library.
    monkeypatch.setenv("XDG_DATA_HOME", str(tmp_path / "xdg"))
    monkeypatch.setenv("HOME", str(tmp_path / "home"))
    return tmp_path / "library" / "exemplars.sqlite"


def test_learns_originals_refuses_processed_files_and_lists_them(library):
    records = pellvane.learn([ORIGINAL, PROCESSED], library=library)
    assert [r["outcome"] for r in records] == ["learned", "refused"]
    assert records[0]["exemplar"] == 1 and records[1]["exemplar"] is None
    assert records[1]["reason"] == "rated class 1: an exemplar must be a camera original"
    assert pellvane.learn(ORIGINAL, library=library)[0]["outcome"] == "already known"
    assert pellvane.learn(PROCESSED, library=library, force=True)[0]["outcome"] == "learned"

    listed = pellvane.library_list(library=library)
    assert [(e["id"], e["fileName"]) for e in listed] == [(1, "Canon EOS 1000D.jpg"), (2, "Photoshop (1).jpg")]
    assert set(listed[0]) == {"id", "sha256", "fileName", "learnedAt", "make", "model", "groups"}
    assert listed[0]["sha256"] == pellvane.analyze(ORIGINAL)["fileIdentity"]["sha256"]


def test_a_folder_is_learned_file_by_file_into_the_default_library(library, tmp_path):
    records = pellvane.learn(os.path.join(CORPUS, "camera"))
    assert records and {r["outcome"] for r in records} <= {"learned", "refused"}
    assert (tmp_path / "xdg" / "pellvane" / "exemplars.sqlite").exists()
    assert len(pellvane.library_list()) == sum(r["outcome"] == "learned" for r in records)


def test_analysing_with_a_library_changes_no_result_and_creates_nothing(library):
    with open(ORIGINAL, "rb") as file:
        data = file.read()
    plain = pellvane.analyze(ORIGINAL)
    assert pellvane.analyze(ORIGINAL, exemplar_library=library)["class"] == plain["class"]
    assert pellvane.analyze_bytes(data, "a.jpg", exemplar_library=library)["class"] == plain["class"]
    many = list(pellvane.analyze_many([ORIGINAL], jobs=1, exemplar_library=library))
    assert many[0]["class"] == plain["class"]
    assert not library.parent.exists()
    assert pellvane.library_list(library=library) == []
    with pytest.raises(TypeError):
        pellvane.analyze(ORIGINAL, exemplar_library=3)


def test_a_foreign_library_raises_and_is_left_as_it_is(tmp_path):
    foreign = tmp_path / "notes.sqlite"
    foreign.write_bytes(b"not a database at all, just notes\n")
    for call in (lambda: pellvane.learn(ORIGINAL, library=foreign), lambda: pellvane.library_list(library=foreign)):
        with pytest.raises(RuntimeError, match="not an exemplar library"):
            call()
    assert foreign.read_bytes() == b"not a database at all, just notes\n"
