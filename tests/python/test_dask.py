"""pellvane.dask: the corpus on a local cluster of two worker processes, also when one dies."""

import functools
import os
import signal
import sys
import threading

import pandas as pd
import pytest
from dask.distributed import Client, LocalCluster

import pellvane
import pellvane.dask
from conftest import command_line_objects

# Bounds every wait on the cluster, so that a fault fails the test instead of hanging it.
TIMEOUT_SECONDS = 300


@pytest.fixture(scope="module")
def serial(corpus):
    return list(pellvane.analyze_many(corpus, jobs=1))


@pytest.fixture(scope="module")
def worker_temp(tmp_path_factory):
    """The TEMP of the cluster's workers and of the processes they start."""
    return tmp_path_factory.mktemp("worker-temp")


@pytest.fixture(scope="module")
def client(worker_temp, tmp_path_factory):
    previous = os.environ.get("TEMP")
    os.environ["TEMP"] = str(worker_temp)  # the workers take it from here as they start
    try:
        with LocalCluster(
            n_workers=2,
            threads_per_worker=1,
            processes=True,
            dashboard_address=None,
            silence_logs=40,
            local_directory=str(tmp_path_factory.mktemp("dask")),
        ) as cluster, Client(cluster, timeout=TIMEOUT_SECONDS) as client:
            yield client
    finally:
        if previous is None:
            del os.environ["TEMP"]
        else:
            os.environ["TEMP"] = previous


def plain(value):
    """A nullable integer of the dataframe as a Python int or None."""
    return None if pd.isna(value) else int(value)


def analyze_killing_the_first_worker(marker, path):
    """pellvane.analyze, but the first call of the whole run ends its own process first.
    The marker file, created exclusively, makes it happen once and records the process."""
    try:
        descriptor = os.open(marker, os.O_CREAT | os.O_EXCL | os.O_WRONLY)
    except FileExistsError:
        return pellvane.analyze(path)
    os.write(descriptor, str(os.getpid()).encode())
    os.close(descriptor)
    os.kill(os.getpid(), signal.SIGKILL)
    raise AssertionError("the worker outlived its own kill")


def test_the_cluster_answers_as_the_serial_run_in_input_order(client, corpus, serial):
    bag = pellvane.dask.analyze(corpus, npartitions=8)
    assert bag.npartitions == 8
    results = client.compute(bag).result(timeout=TIMEOUT_SECONDS)
    assert [result["file"] for result in results] == corpus
    assert results == serial


def test_the_default_is_four_tasks_per_worker_thread_and_no_empty_one(client, corpus):
    # The fixture's cluster has two workers of one thread each.
    assert pellvane.dask.analyze(corpus).npartitions == 8
    assert pellvane.dask.analyze(corpus[:3]).npartitions == 3


def test_a_killed_worker_loses_no_result(client, corpus, serial, tmp_path):
    marker = tmp_path / "killed"
    analyze_file = functools.partial(analyze_killing_the_first_worker, str(marker))
    bag = pellvane.dask.analyze(corpus, npartitions=8, analyze_file=analyze_file)
    results = client.compute(bag).result(timeout=TIMEOUT_SECONDS)
    # A worker did die: its process is gone.
    killed = int(marker.read_text())
    with pytest.raises(ProcessLookupError):
        os.kill(killed, 0)
    assert results == serial


def analyze_ending_its_process_on(victim, path):
    """The module's analysis, but the analysis of `victim` ends its process every time, as a
    file that exhausts whatever analyses it would."""
    if path == victim:
        os._exit(3)
    return next(iter(pellvane.analyze_many([path], jobs=1)))


def test_a_file_that_ends_its_process_and_a_vanished_path_cost_only_themselves(
    client, corpus, serial, tmp_path, worker_temp
):
    victim = tmp_path / "exhausting.jpg"
    vanished = tmp_path / "vanished.jpg"
    for path in (victim, vanished):
        path.write_bytes(open(corpus[0], "rb").read())
    # In the middle of a task, with files before and after it in the same task.
    paths = corpus[:10] + [str(victim)] + corpus[10:20] + [str(vanished)] + corpus[20:30]
    analyze_file = functools.partial(analyze_ending_its_process_on, str(victim))
    bag = pellvane.dask.analyze(paths, npartitions=2, analyze_file=analyze_file)
    vanished.unlink()  # listed, then deleted before the batch runs
    results = client.compute(bag).result(timeout=TIMEOUT_SECONDS)

    assert [result["file"] for result in results] == paths
    assert results[:10] + results[11:21] + results[22:] == serial[:30]
    assert results[21] == command_line_objects([str(vanished)])[0]
    refused = results[10]
    assert refused["status"] == "refused" and refused["class"] is None and refused["rows"] == []
    # Tried once more, then refused.
    ended = "the analysis ended its process (exit status 3)"
    assert refused["error"] == f"not analysed: {ended}; then {ended}"
    assert pellvane.dask.result_row(refused)["refusal"] == refused["error"]
    assert list(worker_temp.iterdir()) == []


def analyze_hoarding_memory_on(victim, path):
    """The module's analysis, but the analysis of `victim` takes 512 MiB and keeps it."""
    if path == victim:
        hoard = b"x" * (512 * 1024 * 1024)
        threading.Event().wait()  # until its process is ended
        raise AssertionError(f"{len(hoard)} bytes held past the end of the process")
    return next(iter(pellvane.analyze_many([path], jobs=1)))


def test_a_file_over_the_workers_memory_limit_is_refused(corpus, serial, tmp_path):
    victim = tmp_path / "hoarding.jpg"
    victim.write_bytes(open(corpus[0], "rb").read())
    paths = corpus[:3] + [str(victim)] + corpus[3:6]
    limit = 300 * 1024 * 1024
    with LocalCluster(
        n_workers=1,
        threads_per_worker=1,
        processes=True,
        memory_limit=limit,
        dashboard_address=None,
        silence_logs=40,
        local_directory=str(tmp_path / "dask"),
    ) as cluster, Client(cluster, timeout=TIMEOUT_SECONDS) as small:
        analyze_file = functools.partial(analyze_hoarding_memory_on, str(victim))
        bag = pellvane.dask.analyze(paths, npartitions=1, analyze_file=analyze_file)
        results = small.compute(bag).result(timeout=TIMEOUT_SECONDS)
    assert results[:3] + results[4:] == serial[:6]
    over = f"the analysis needed more than the worker's memory limit ({limit} bytes)"
    assert results[3]["error"] == f"not analysed: {over}; then {over}"


class LoadedOnlyInTheWorker:
    """An analyze_file that the analysing process cannot load, as a function of a module that is
    not on its path: such a batch fails as a whole instead of refusing every file."""

    def __init__(self):
        self.jobs = 1  # some state, so that loading it calls __setstate__

    def __call__(self, path):
        return next(iter(pellvane.analyze_many([path], jobs=self.jobs)))

    def __setstate__(self, state):
        if getattr(sys.modules["__main__"].__spec__, "name", None) == "pellvane._analyst":
            raise ImportError("not loadable here")
        self.__dict__.update(state)


def test_an_analysing_process_that_cannot_start_fails_the_batch(client, corpus):
    bag = pellvane.dask.analyze(corpus[:2], npartitions=1, analyze_file=LoadedOnlyInTheWorker())
    with pytest.raises(RuntimeError, match="the analysing process did not start \\(exit status 1\\)"):
        client.compute(bag).result(timeout=TIMEOUT_SECONDS)


def test_the_dataframe_has_one_row_per_file(client, corpus, serial):
    bag = pellvane.dask.analyze(corpus, npartitions=4)
    # The documented example: the image data's hash as a column.
    frame = client.compute(pellvane.dask.to_dataframe(bag, optional_columns=["imageDataHash"]))
    frame = frame.result(timeout=TIMEOUT_SECONDS)
    assert list(frame["file"]) == corpus
    hashes = [(result["codec"] or {}).get("imageDataSha256") for result in serial]
    assert sum(value is not None for value in hashes) > 50
    assert [None if pd.isna(value) else value for value in frame["imageDataHash"]] == hashes
    # Refused files say why; analysed ones leave the column empty.
    refusals = [None if pd.isna(value) else value for value in frame["refusal"]]
    assert refusals == [
        (result.get("refusal") or {}).get("reason") or result["error"] if result["status"] == "refused" else None
        for result in serial
    ]
    assert "not a picture" in refusals  # a reason in plain words, not only the refusal text
    assert list(frame["status"]) == [result["status"] for result in serial]
    assert [plain(value) for value in frame["class"]] == [result["class"] for result in serial]
    assert list(frame["software"]) == [result["software"] for result in serial]
    # Each test's column holds the level of that test's row, or nothing where it added none.
    for index, result in enumerate(serial):
        levels = {row["key"]: row["status"] for row in result["rows"]}
        for key, column in pellvane.dask.TEST_COLUMNS.items():
            assert plain(frame[column].iloc[index]) == levels.get(key), (result["file"], column)


def test_an_unknown_optional_column_is_refused_by_name():
    bag = pellvane.dask.analyze([])
    with pytest.raises(ValueError, match="'imageDataSha256'.*known: imageDataHash"):
        pellvane.dask.to_dataframe(bag, optional_columns=["imageDataHash", "imageDataSha256"])
    with pytest.raises(TypeError):
        pellvane.dask.to_dataframe(bag, optional_columns="imageDataHash")


REFUSED = {"file": "cut.jpg", "status": "refused", "class": None, "error": "Unsupported file format!", "rows": []}


@pytest.mark.parametrize(
    "result,reason",
    [
        ({**REFUSED, "refusal": {"text": "Unsupported file format!", "reason": "cut off at byte 2000"}},
         "cut off at byte 2000"),
        (REFUSED, "Unsupported file format!"),  # a result without a "refusal" object
        ({**REFUSED, "status": "analysed", "class": 5, "error": None}, None),
    ],
    ids=["reason", "error text", "analysed"],
)
def test_the_refusal_column_gives_the_reason_when_there_is_one(result, reason):
    assert pellvane.dask.result_row(result)["refusal"] == reason
