"""The process that analyses the files of a pellvane.dask task, one at a time, so that a file
whose analysis ends its process (a crash, the system's memory killer) costs that file alone
and never the Dask worker with the task's other files.

Started as ``python -m pellvane._analyst REQUESTS ANSWERS`` with two pipe descriptors: it reads
the pickled ``analyze_file`` (None for the module's own analysis) and says "ready", then reads
one path at a time and answers each with ``(True, result)`` or ``(False, why the analysis failed)``. It ends when the
requests pipe is closed, also when the worker that started it dies.
"""

import pickle
import sys
from multiprocessing.connection import Connection
from typing import Any, Callable, Dict, Optional, Tuple

from . import _pellvane


def _analyze(path: str) -> Dict[str, Any]:
    # analyze_many answers a path that vanished with its refusal record, where analyze raises.
    return next(iter(_pellvane.analyze_many([path], jobs=1)))


def _answer(analyze_file: Callable[[str], Dict[str, Any]], path: str) -> Tuple[bool, Any]:
    try:
        return True, analyze_file(path)
    except Exception as error:  # the caller's function may raise anything; the file answers it
        return False, f"the analysis raised {type(error).__name__}: {error}"


def serve(requests: Connection, answers: Connection) -> None:
    chosen: Optional[Callable[[str], Dict[str, Any]]] = pickle.loads(requests.recv_bytes())
    analyze_file = chosen or _analyze
    answers.send("ready")
    while True:
        try:
            path = requests.recv()
        except EOFError:
            return
        ok, answer = _answer(analyze_file, path)
        try:
            answers.send((ok, answer))
        except Exception as error:  # a result that cannot be pickled
            answers.send((False, f"the result cannot be sent: {type(error).__name__}: {error}"))


if __name__ == "__main__":
    serve(Connection(int(sys.argv[1]), writable=False), Connection(int(sys.argv[2]), readable=False))
