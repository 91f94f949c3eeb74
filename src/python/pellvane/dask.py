"""Batch analysis on Dask: the files of a collection spread over the workers of a cluster.

    >>> from dask.distributed import Client
    >>> import pellvane, pellvane.dask
    >>> client = Client("tcp://scheduler:8786")          # or Client() for a local cluster
    >>> bag = pellvane.dask.analyze(pellvane.jpeg_files("/data/pictures"), npartitions=64)
    >>> frame = pellvane.dask.to_dataframe(bag).compute()  # one row per file

Every result is the dict ``pellvane.analyze`` answers, in the order of the paths. One file
never costs the batch: each task analyses its files in a process of its own, one at a time, so
a file whose analysis ends that process (a crash, the system's memory killer), needs more
memory than the worker may use (its ``memory_limit``) or raises is tried once more in a fresh
process and then given a refusal record ("status": "refused", the reason in "error"), and the
task goes on with its other files. A path that vanished after it
was listed gets the command line's refusal record of a file that cannot be opened. A task that
is lost with its worker is run again by Dask on another one, so a worker that dies costs
time, never a result.
"""

import functools
import os
import signal
import subprocess
import sys
from multiprocessing.connection import Connection
from typing import Any, Callable, Dict, Iterable, List, Optional, Sequence, Tuple

import dask
import dask.bag as db

import pellvane

__all__ = [
    "ATTEMPTS_PER_FILE",
    "BATCH_CONFIG",
    "OPTIONAL_COLUMNS",
    "TASKS_PER_THREAD",
    "TEST_COLUMNS",
    "analyze",
    "refusal_reason",
    "result_row",
    "to_dataframe",
]

# pandas and dask.dataframe are imported by the functions that build frames, not here: a worker
# that only analyses files never needs them, and importing them costs each worker process
# a third of a second and some 40 MiB.

# The tests' row keys and the column each gets, in the order the analysis runs them.
TEST_COLUMNS: Dict[str, str] = {
    "Window.Main.Results.ParserError": "Unknown Data Structure",
    "Window.Main.Results.ComprSignature": "Compression Signature",
    "Window.Main.Results.MakerNote": "MakerNote Data",
    "Window.Main.Results.EXIF": "EXIF Format",
    "Window.Main.Results.ImageSize": "Image Size",
    "Window.Main.Results.Software": "Software Data",
    "Window.Main.Results.FPXR": "FlashPix Ready Data",
    "Window.Main.Results.MPF": "MPF Data",
    "Window.Main.Results.AROT": "Apple AROT Data",
    "Window.Main.Results.EmbeddedImageFeatures": "Embedded Images",
    "Window.Main.Results.Histogram": "Histogram",
    "Window.Main.Results.ExifIntConsistency": "EXIF Internal Consistency",
    "Window.Main.Results.ExifExtConsistency": "EXIF External Consistency",
    "Window.Main.Results.AspectRatio": "Aspect Ratio",
    "Window.Main.Results.Pelvn": "Pellvane Legacy Data Detection",
}

# Columns a frame has on request (``to_dataframe(bag, optional_columns=[...])``): each column's
# name and the keys that lead to its value in a result. A result without the value leaves the
# column empty.
OPTIONAL_COLUMNS: Dict[str, Tuple[str, ...]] = {
    "imageDataHash": ("codec", "imageDataSha256"),
    "manufacturer": ("codec", "manufacturerString"),
    "message": ("message",),
    "pictureFingerprint": ("picture", "fingerprint"),
}


# Dask settings for workers that do nothing but analyse files, for `dask.config.set` around a
# LocalCluster (examples/batch_dask.py) or as DASK_DISTRIBUTED__WORKER__PROFILE__ENABLED=False
# in a worker's environment. The worker's profiler samples every thread's Python stack a
# hundred times a second; an analysing thread sits in one call to the module the whole time,
# so the samples show nothing and cost about a twentieth of the batch's time.
BATCH_CONFIG: Dict[str, Any] = {"distributed.worker.profile.enabled": False}

# Tasks per worker thread by default: enough that no worker is left alone with the largest
# files at the end, few enough that Dask's cost per task (a millisecond or more of the
# scheduler's and the worker's time) stays small against the files' own.
TASKS_PER_THREAD = 4


def _worker_threads() -> int:
    """The worker threads of the current Dask client's cluster; the cores without a client."""
    try:
        from distributed import get_client

        return max(1, sum(get_client().nthreads().values()))
    except (ImportError, ValueError):  # no distributed, or no client yet
        return os.cpu_count() or 1


# How often a file is tried: a file whose analysis fails is tried once more, then refused.
ATTEMPTS_PER_FILE = 2


# How often an analysing process's memory is compared with its worker's limit while it works.
MEMORY_CHECK_SECONDS = 0.1


def _worker_memory_limit() -> Optional[int]:
    """The memory limit of the Dask worker running this task; None without one."""
    try:
        from distributed import get_worker

        return get_worker().memory_manager.memory_limit or None
    except (ImportError, ValueError, AttributeError):  # not in a worker
        return None


def _how_it_ended(returncode: int) -> str:
    if returncode < 0:
        try:
            return f"signal {signal.Signals(-returncode).name}"
        except ValueError:
            return f"signal {-returncode}"
    return f"exit status {returncode}"


class _Analyst:
    """A process of its own (pellvane._analyst) that analyses one file at a time for a task,
    started afresh after it ended. One worker thread per Dask task: the task's files run one
    after the other."""

    def __init__(self, analyze_file: Optional[Callable[[str], Dict[str, Any]]]) -> None:
        import cloudpickle  # as Dask sends functions: lambdas and local functions too

        self._analyze_file = cloudpickle.dumps(analyze_file)
        # The worker's monitor does not see this process: it is held to the worker's limit here.
        self._memory_limit = _worker_memory_limit()
        self._process: Optional[subprocess.Popen] = None
        self._requests: Optional[Connection] = None
        self._answers: Optional[Connection] = None

    def __enter__(self) -> "_Analyst":
        return self

    def __exit__(self, *_exception: Any) -> None:
        self._stop()

    def _start(self) -> None:
        child_reads, parent_writes = os.pipe()
        parent_reads, child_writes = os.pipe()
        # The process imports what this worker imports, the caller's function's module included.
        environment = dict(os.environ, PYTHONPATH=os.pathsep.join(path for path in sys.path if path))
        try:
            self._process = subprocess.Popen(
                [sys.executable, "-m", "pellvane._analyst", str(child_reads), str(child_writes)],
                pass_fds=(child_reads, child_writes),
                env=environment,
                stdin=subprocess.DEVNULL,
            )
        finally:
            os.close(child_reads)
            os.close(child_writes)
        self._requests = Connection(parent_writes, readable=False)
        self._answers = Connection(parent_reads, writable=False)
        # A process that cannot start (no pellvane on its path, a function it cannot load) would
        # fail every file alike: that fails the task, with the reason on the worker's log.
        try:
            self._requests.send_bytes(self._analyze_file)
            ready = self._answers.recv() == "ready"
        except (EOFError, OSError):
            ready = False
        if not ready:
            ended = _how_it_ended(self._stop())
            raise RuntimeError(f"pellvane.dask: the analysing process did not start ({ended})")

    def _stop(self, kill: bool = False) -> int:
        """Ends the process (it ends by itself once its requests are closed); its return code."""
        if kill and self._process is not None:
            self._process.kill()
        for connection in (self._requests, self._answers):
            if connection is not None:
                connection.close()
        self._requests = self._answers = None
        returncode = self._process.wait() if self._process is not None else 0
        self._process = None
        return returncode

    def analyze(self, path: str) -> Tuple[bool, Any]:
        """(True, the result) or (False, why the analysis failed)."""
        if self._process is None:
            self._start()
        assert self._requests is not None and self._answers is not None
        try:
            self._requests.send(path)
            while not self._answers.poll(MEMORY_CHECK_SECONDS):
                if self._over_memory_limit():
                    self._stop(kill=True)
                    limit = f"the worker's memory limit ({self._memory_limit} bytes)"
                    return False, f"the analysis needed more than {limit}"
            return self._answers.recv()
        except (EOFError, OSError):  # the process ended during the analysis
            return False, f"the analysis ended its process ({_how_it_ended(self._stop())})"

    def _over_memory_limit(self) -> bool:
        if self._memory_limit is None or self._process is None:
            return False
        import psutil  # a dependency of Dask's workers

        try:
            return psutil.Process(self._process.pid).memory_info().rss > self._memory_limit
        except psutil.Error:  # ended meanwhile: the pipe tells
            return False


def _analyze_with_retry(analyst: _Analyst, path: str) -> Dict[str, Any]:
    failures = []
    for _attempt in range(ATTEMPTS_PER_FILE):
        ok, answer = analyst.analyze(path)
        if ok:
            return answer
        failures.append(answer)
    return pellvane._pellvane._refusal_record(path, "not analysed: " + "; then ".join(failures))


def _analyze_partition(
    paths: Sequence[str], analyze_file: Optional[Callable[[str], Dict[str, Any]]]
) -> List[Dict[str, Any]]:
    with _Analyst(analyze_file) as analyst:
        return [_analyze_with_retry(analyst, path) for path in paths]


def analyze(
    paths: Iterable[str],
    npartitions: Optional[int] = None,
    analyze_file: Optional[Callable[[str], Dict[str, Any]]] = None,
) -> db.Bag:
    """A bag of the results of ``paths``, one dict per path, in the order of the paths. A file
    whose analysis fails twice (its process ended, or ``analyze_file`` raised) has a refusal
    record in its place, with the failures as its "error".

    ``npartitions`` is the number of tasks (default: four per worker thread of the current
    Dask client, or per core without one); more tasks balance uneven files better and cost
    some scheduling each. ``analyze_file`` replaces ``pellvane.analyze`` for each path, e.g.
    to add fields of one's own.
    """
    path_list = [str(path) for path in paths]
    if npartitions is None:
        npartitions = TASKS_PER_THREAD * _worker_threads()
    bag = db.from_sequence(path_list, npartitions=max(1, min(npartitions, max(1, len(path_list)))))
    return bag.map_partitions(_analyze_partition, analyze_file)


def _value_at(result: Dict[str, Any], keys: Sequence[str]) -> Any:
    value: Any = result
    for key in keys:
        if not isinstance(value, dict) or key not in value:
            return None
        value = value[key]
    return value


def refusal_reason(result: Dict[str, Any]) -> Optional[str]:
    """Why a refused file was refused: the reason of its "refusal" object when it has one,
    else its "error" text; None for a file that was analysed."""
    if result.get("status") != "refused":
        return None
    return _value_at(result, ("refusal", "reason")) or result.get("error")


def _checked_optional(optional_columns: Sequence[str]) -> Tuple[str, ...]:
    if isinstance(optional_columns, str):
        raise TypeError("optional_columns: expects a list of column names, not one string")
    unknown = [name for name in optional_columns if name not in OPTIONAL_COLUMNS]
    if unknown:
        raise ValueError(
            f"optional_columns: unknown column {', '.join(map(repr, unknown))}; "
            f"known: {', '.join(OPTIONAL_COLUMNS)}"
        )
    return tuple(optional_columns)


def result_row(result: Dict[str, Any], optional_columns: Sequence[str] = ()) -> Dict[str, Any]:
    """One result as a flat row: file, status, class, software, the refusal's reason, each
    test's status level (1 "Fail" to 5 "Pass"; missing when the test added no row) and the
    optional columns asked for (OPTIONAL_COLUMNS)."""
    row: Dict[str, Any] = {
        "file": result["file"],
        "status": result.get("status"),
        "class": result.get("class"),
        "software": result.get("software", ""),
        "refusal": refusal_reason(result),
    }
    levels = {entry["key"]: entry["status"] for entry in result.get("rows", [])}
    for key, column in TEST_COLUMNS.items():
        row[column] = levels.get(key)
    for name in _checked_optional(optional_columns):
        row[name] = _value_at(result, OPTIONAL_COLUMNS[name])
    return row


def _meta(optional: Sequence[str]):
    import pandas as pd

    columns = {"file": "object", "status": "object", "class": "Int64", "software": "object", "refusal": "object"}
    columns.update({column: "Int64" for column in TEST_COLUMNS.values()})
    columns.update({key: "object" for key in optional})
    return pd.DataFrame({name: pd.Series(dtype=dtype) for name, dtype in columns.items()})


def _frame(rows: Sequence[Dict[str, Any]], optional: Sequence[str]):
    import pandas as pd

    meta = _meta(optional)
    frame = pd.DataFrame(list(rows), columns=list(meta.columns))
    return frame.astype(meta.dtypes.to_dict())


def to_dataframe(bag: db.Bag, optional_columns: Sequence[str] = ()):
    """A Dask dataframe with one row per file of the bag (``result_row``), in the bag's order;
    ``.compute()`` gives a pandas dataframe. Test levels and the class are nullable integers.
    ``optional_columns`` names further columns of OPTIONAL_COLUMNS, e.g. "imageDataHash" (the
    SHA-256 of the image data, ``codec.imageDataSha256``); an unknown name raises ValueError."""
    import dask.dataframe as dd

    optional = _checked_optional(optional_columns)
    rows = bag.map(functools.partial(result_row, optional_columns=optional))
    parts = [dask.delayed(_frame)(part, optional) for part in rows.to_delayed()]
    return dd.from_delayed(parts, meta=_meta(optional), verify_meta=False)
