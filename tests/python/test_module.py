"""pellvane: the same examination as the command line's --json, for Python."""

import json
import os
import pathlib
import re
import resource
import subprocess
import sys
import threading

import pytest

import pellvane
from conftest import CORPUS, command_line_objects

SAMPLE = os.path.join(CORPUS, "camera", "Canon EOS 5D.jpg")
TIFF = os.path.join(CORPUS, "tiff", sorted(os.listdir(os.path.join(CORPUS, "tiff")))[0])


@pytest.fixture(scope="module")
def serial(corpus):
    return [pellvane.analyze(path) for path in corpus]


def test_analyze_equals_the_command_line_for_every_corpus_file(corpus, serial):
    expected = command_line_objects(corpus)
    assert len(expected) == len(corpus)
    for path, mine, theirs in zip(corpus, serial, expected):
        assert mine == theirs, path
    # The corpus has files of every kind: analysed, refused, and parsed with a damaged structure.
    assert {result["status"] for result in serial} == {"analysed", "refused"}
    assert any(result["openResult"] not in (0, 6) for result in serial if result["status"] == "analysed")


def without_time(result):
    """The result without the file's modification time, which bytes do not have."""
    copy = dict(result)
    if copy["fileIdentity"] is not None:
        copy["fileIdentity"] = dict(copy["fileIdentity"], modified=None)
    return copy


def test_analyze_bytes_equals_analyze(corpus, serial):
    for path, expected in zip(corpus, serial):
        with open(path, "rb") as file:
            data = file.read()
        assert pellvane.analyze_bytes(data, path) == without_time(expected), path
    # Any bytes-like object does.
    data = pathlib.Path(SAMPLE).read_bytes()
    expected = serial[corpus.index(SAMPLE)]
    assert pellvane.analyze_bytes(bytearray(data), SAMPLE) == without_time(expected)
    assert pellvane.analyze_bytes(memoryview(data), SAMPLE) == without_time(expected)


def test_analyze_takes_path_objects(serial, corpus):
    assert pellvane.analyze(pathlib.Path(SAMPLE)) == serial[corpus.index(SAMPLE)]


def test_analyze_many_keeps_the_order_of_the_paths(corpus, serial):
    # Reversed, so that an answer in the order the files finish or the order of names fails.
    paths = list(reversed(corpus))
    assert list(pellvane.analyze_many(paths, jobs=3)) == list(reversed(serial))
    assert list(pellvane.analyze_many(iter(paths[:5]))) == list(reversed(serial))[:5]
    assert list(pellvane.analyze_many([])) == []


def test_analyze_many_can_be_left_early(corpus):
    results = pellvane.analyze_many(corpus, jobs=2)
    first = next(results)
    assert first["file"] == corpus[0]
    results.close()
    assert list(results) == []
    # An iterator dropped half way stops its workers too.
    results = pellvane.analyze_many(corpus, jobs=2)
    next(results)
    del results


REFUSALS = [
    # (bytes, error, openResult)
    (b"", "Unsupported file format!", 2),
    (b"plain text, no picture at all", "Unsupported file format!", 2),
    (pathlib.Path(TIFF).read_bytes(), "Unsupported image format!", 0),
    (pathlib.Path(SAMPLE).read_bytes()[:2000], "Unsupported file format!", 0),
]


@pytest.mark.parametrize("data,error,open_result", REFUSALS, ids=["empty", "text", "tiff", "truncated"])
def test_a_bad_file_gives_its_refusal_record(data, error, open_result):
    result = pellvane.analyze_bytes(data, "upload")
    assert result["file"] == "upload"
    assert result["status"] == "refused"
    assert result["error"] == error
    assert result["class"] is None
    assert result["rows"] == []
    assert result["openResult"] == open_result


def test_no_temporary_file_outlives_a_call(tmp_path, monkeypatch):
    monkeypatch.setenv("TEMP", str(tmp_path))
    monkeypatch.setenv("TMPDIR", str(tmp_path))
    # A picture with MPF images, which the codec extracts to temporary files.
    mpf = os.path.join(CORPUS, "camera", "Panasonic Lumix DMC-LX7.jpg")
    assert pellvane.analyze(mpf)["codec"]["mpfImageCount"] > 0
    pellvane.analyze_bytes(pathlib.Path(mpf).read_bytes(), "mpf")
    pellvane.analyze_bytes(b"not a picture", "bad")
    list(pellvane.analyze_many([mpf, SAMPLE, str(tmp_path / "missing.jpg")], jobs=2))
    assert list(tmp_path.iterdir()) == []


def test_analyze_many_refuses_a_missing_path_in_its_place(corpus, serial, tmp_path):
    # A file listed, then deleted before its turn.
    vanished = tmp_path / "vanished.jpg"
    vanished.write_bytes(pathlib.Path(SAMPLE).read_bytes())
    paths = [corpus[0], str(vanished), corpus[1]]
    vanished.unlink()
    results = list(pellvane.analyze_many(paths, jobs=2))
    assert results == [serial[0], command_line_objects([str(vanished)])[0], serial[1]]
    assert results[1]["status"] == "refused"


# Run in a process of its own whose file-size limit is 0: any write to a file fails there.
OVERSIZE_CHILD = """
import json, mmap, sys
import pellvane
with open(sys.argv[1], "rb") as file, mmap.mmap(file.fileno(), 0, access=mmap.ACCESS_READ) as data:
    print(json.dumps(pellvane.analyze_bytes(data, sys.argv[1])))
"""


def test_analyze_bytes_refuses_bytes_over_the_size_limit_before_writing_any(tmp_path):
    # A sparse file one byte over the limit, mapped into memory without being read.
    large = tmp_path / "large.jpg"
    with open(large, "wb") as file:
        file.write(bytes([0xFF, 0xD8, 0xFF, 0xE0]))
        file.truncate(2**31)
    temp = tmp_path / "temp"
    temp.mkdir()
    run = subprocess.run(
        [sys.executable, "-c", OVERSIZE_CHILD, str(large)],
        env={**os.environ, "TEMP": str(temp), "TMPDIR": str(temp), "PYTHONDONTWRITEBYTECODE": "1"},
        preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (0, resource.RLIM_INFINITY)),
        capture_output=True,
        check=False,
    )
    assert run.returncode == 0, (run.returncode, run.stderr)
    assert json.loads(run.stdout) == without_time(command_line_objects([str(large)])[0])
    assert json.loads(run.stdout)["error"] == "The file is too large (more than 2 GiB)!"
    assert list(temp.iterdir()) == []


IN_MEMORY_CHILD = """
import json, sys
import pellvane
with open(sys.argv[1], "rb") as file:
    data = file.read()
print(json.dumps(pellvane.analyze_bytes(data, sys.argv[1])))
"""


def test_analyze_bytes_examines_the_bytes_where_they_are(tmp_path):
    # A process that may not write a byte to any file (temporary ones in memory included)
    # still examines bytes it holds, exactly as the command line examines their file.
    picture = os.path.join(CORPUS, "camera", "Apple iPhone 4.jpg")  # no embedded images to extract
    run = subprocess.run(
        [sys.executable, "-c", IN_MEMORY_CHILD, picture],
        env={**os.environ, "TEMP": str(tmp_path), "TMPDIR": str(tmp_path), "PYTHONDONTWRITEBYTECODE": "1"},
        preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (0, resource.RLIM_INFINITY)),
        capture_output=True,
        check=False,
    )
    assert run.returncode == 0, (run.returncode, run.stderr)
    assert json.loads(run.stdout) == without_time(command_line_objects([picture])[0])
    assert list(tmp_path.iterdir()) == []


WRONG_ARGUMENTS = [
    (lambda: pellvane.analyze(3), TypeError),
    (lambda: pellvane.analyze(None), TypeError),
    (lambda: pellvane.analyze(os.path.join(CORPUS, "no such picture.jpg")), FileNotFoundError),
    (lambda: pellvane.analyze(CORPUS), IsADirectoryError),
    (lambda: pellvane.analyze_bytes("text, not bytes"), TypeError),
    (lambda: pellvane.analyze_bytes(b"", 3), TypeError),
    (lambda: pellvane.analyze_many([SAMPLE, 3]), TypeError),
    (lambda: pellvane.analyze_many(SAMPLE.encode()), TypeError),
    (lambda: pellvane.analyze_many(SAMPLE), TypeError),  # one file, not a folder
    (lambda: pellvane.analyze_many(pathlib.Path(SAMPLE)), TypeError),
    (lambda: pellvane.analyze_many(SAMPLE + ".missing"), TypeError),
    (lambda: pellvane.analyze_many([SAMPLE, CORPUS]), IsADirectoryError),
    (lambda: pellvane.analyze_many([SAMPLE], jobs=0), ValueError),
]


@pytest.mark.parametrize("call,error", WRONG_ARGUMENTS)
def test_wrong_arguments_raise(call, error):
    with pytest.raises(error):
        call()


def test_a_python_thread_runs_while_a_file_is_analysed():
    """With a switch interval far longer than an analysis, another thread gets the GIL between
    the two reads of its counter only when analyze lets go of it."""
    counter = [0]
    stop = threading.Event()

    def spin():
        while not stop.is_set():
            counter[0] += 1

    old_interval = sys.getswitchinterval()
    sys.setswitchinterval(1.0)
    spinner = threading.Thread(target=spin)
    spinner.start()
    try:
        progress = []
        for _ in range(3):
            before = counter[0]
            pellvane.analyze(SAMPLE)
            progress.append(counter[0] - before)
    finally:
        stop.set()
        sys.setswitchinterval(old_interval)
        spinner.join()
    assert max(progress) > 0, progress


def cmake_version():
    with open(os.path.join(os.path.dirname(__file__), "..", "..", "CMakeLists.txt"), encoding="utf-8") as file:
        return re.search(r"project\(\w+ VERSION ([0-9.]+)", file.read()).group(1)


def test_the_module_describes_itself():
    assert pellvane.__version__ == cmake_version()
    for function in (pellvane.analyze, pellvane.analyze_bytes, pellvane.analyze_many, pellvane.jpeg_files):
        assert function.__doc__


def test_jpeg_files_lists_what_the_command_line_walks(corpus, tmp_path):
    listed = pellvane.jpeg_files(CORPUS)
    by_cli = [result["file"] for result in command_line_objects([CORPUS])]
    assert listed == by_cli
    # JPEG files by name or by their first bytes; other files are passed over.
    jpeg = pathlib.Path(SAMPLE).read_bytes()
    for name, data in [("a.jfif", jpeg), ("b.JPE", b"text"), ("c", jpeg), ("d.txt", b"text"), ("e.png", b"\x89PNG")]:
        (tmp_path / name).write_bytes(data)
    listed = pellvane.jpeg_files(tmp_path)
    assert [os.path.basename(path) for path in listed] == ["a.jfif", "b.JPE", "c"]
    assert listed == [result["file"] for result in command_line_objects([str(tmp_path)])]


def test_analyze_bytes_reads_the_extension_of_its_name():
    # The codec locates a TIFF file's strip data only when the file is named as a TIFF file.
    data = pathlib.Path(TIFF).read_bytes()
    assert pellvane.analyze_bytes(data, "scan.tiff")["codec"]["streamSize"] > 0
    assert pellvane.analyze_bytes(data, "scan")["codec"]["streamSize"] == 0


def test_analyze_many_takes_a_folder(tmp_path):
    camera = os.path.join(CORPUS, "camera")
    expected = [pellvane.analyze(path) for path in pellvane.jpeg_files(camera)]
    assert len(expected) > 10
    assert list(pellvane.analyze_many(camera, jobs=2)) == expected
    assert list(pellvane.analyze_many(pathlib.Path(camera), jobs=2)) == expected
    assert list(pellvane.analyze_many(str(tmp_path))) == []


def test_the_namespace_holds_what_all_names():
    """A fresh interpreter, so that no other test's imports (pellvane.dask) add names."""
    code = "import pellvane; print(' '.join(sorted(n for n in dir(pellvane) if not n.startswith('_'))))"
    shown = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True).stdout.split()
    public = [name for name in pellvane.__all__ if not name.startswith("_")]
    assert shown == sorted(public)
    assert all(hasattr(pellvane, name) for name in pellvane.__all__)


def test_a_temporary_folder_that_takes_no_file_changes_no_result(monkeypatch):
    mpf = os.path.join(CORPUS, "camera", "Panasonic Lumix DMC-LX7.jpg")
    expected = pellvane.analyze(mpf)
    # procfs takes no new file, whoever asks.
    monkeypatch.setenv("TEMP", "/proc/self")
    for result in (pellvane.analyze(mpf), pellvane.analyze_bytes(pathlib.Path(mpf).read_bytes(), mpf)):
        assert result["status"] == "analysed"
        for key in ("class", "message", "description", "rows"):
            assert result[key] == expected[key], key
        assert "temp.files-not-written" in [finding["rule"] for finding in result["codec"]["findings"]]


C2PA = os.path.join(os.path.dirname(CORPUS), "c2pa")
C2PA_PHOTO = os.path.join(C2PA, "public-testfiles", "adobe-20220124-CA.jpg")
C2PA_TRUST = {
    "c2pa_trust": os.path.join(C2PA, "trust", "c2pa-rs-test_cert_root_bundle.pem"),
    "c2pa_allowed": [pathlib.Path(C2PA, "trust", "c2pa-rs-allowed_list.pem")],
    "c2pa_trust_config": os.path.join(C2PA, "trust", "c2pa-rs-store.cfg"),
}


@pytest.mark.skipif(not os.path.isfile(C2PA_PHOTO), reason="the public C2PA test files are not here")
def test_content_credentials_take_the_trust_the_command_line_takes():
    exe = os.environ["PELLVANE_VALIDATE_EXE"]
    options = ["--c2pa-trust", C2PA_TRUST["c2pa_trust"], "--c2pa-allowed", str(C2PA_TRUST["c2pa_allowed"][0]),
               "--c2pa-trust-config", C2PA_TRUST["c2pa_trust_config"]]
    run = subprocess.run([exe, "--json", *options, C2PA_PHOTO], capture_output=True, check=True)
    expected = json.loads(run.stdout)["contentCredentials"]
    assert pellvane.analyze(C2PA_PHOTO, **C2PA_TRUST)["contentCredentials"] == expected
    with open(C2PA_PHOTO, "rb") as photo:
        in_memory = pellvane.analyze_bytes(photo.read(), "a.jpg", **C2PA_TRUST)["contentCredentials"]
    assert in_memory["present"] == expected["present"] and in_memory["state"] == expected["state"]
    assert [r["contentCredentials"] for r in pellvane.analyze_many([C2PA_PHOTO], **C2PA_TRUST)] == [expected]


def test_a_trust_file_that_is_not_there_raises(tmp_path):
    with pytest.raises(FileNotFoundError):
        pellvane.analyze(SAMPLE, c2pa_trust=tmp_path / "missing.pem")
    with pytest.raises(TypeError):
        pellvane.analyze(SAMPLE, c2pa_trust=[3])


def test_the_further_checks_come_with_the_result(tmp_path):
    # A camera original mirrored losslessly with every tag kept: the class stays, the further
    # checks see the thumbnail mirrored against the picture.
    original = os.path.join(CORPUS, "camera", "Canon PowerShot A610.jpg")
    mirrored = tmp_path / "mirrored.jpg"
    subprocess.run(["jpegtran", "-copy", "all", "-flip", "horizontal", "-outfile", str(mirrored), original],
                   check=True)
    result = pellvane.analyze(mirrored)
    assert result["class"] == pellvane.analyze(original)["class"] == 5
    row = result["furtherChecks"][0]
    assert row["test"] == "Embedded Images against the Picture"
    assert row["status"] == 2
    assert row["evidence"][-1]["rule"] == "embedded-fit.mirrored-left-right"
    assert result["furtherSummary"] == "The further checks contradict class 5: " + row["evidence"][-1]["text"]
