"""A Python process asked to end by a signal while it analyses a file leaves no temporary file:
the one that calls pellvane.analyze and the analyst process a Dask task starts
(pellvane._analyst). PELLVANE_TEST_HOLD_EXAMINATION stops the analysis for good at the point
where it holds the temporary files of the file's embedded images, so the test waits until they
are there; a process that holds none a minute on fails the test."""

import os
import pickle
import resource
import signal
import subprocess
import sys
import time
from multiprocessing.connection import Connection

import pytest

from conftest import CORPUS

PHOTO = os.path.join(CORPUS, "camera", "Canon EOS 5D.jpg")


def _no_core_files():
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def _start(arguments, temp, **options):
    environment = dict(os.environ, TEMP=str(temp), PELLVANE_TEST_HOLD_EXAMINATION="1")
    return subprocess.Popen([sys.executable, *arguments], env=environment, preexec_fn=_no_core_files,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, **options)


def _wait_until_held(process, temp):
    give_up = time.monotonic() + 60
    while not os.listdir(temp):
        if process.poll() is not None or time.monotonic() > give_up:
            process.kill()
            pytest.fail("no temporary file was held: " + process.communicate()[1].decode(errors="replace"))
        time.sleep(0.005)


def _ended_by(process, number, temp):
    process.send_signal(number)
    process.wait(timeout=60)
    # Ended as the signal ends a process: a shell shows 128 + its number.
    assert process.returncode == -number
    assert os.listdir(temp) == []


@pytest.mark.skipif(not os.path.exists(PHOTO), reason="no corpus")
@pytest.mark.parametrize("name", ["SIGTERM", "SIGHUP", "SIGQUIT", "SIGINT"])
def test_a_process_ended_while_it_analyses_leaves_no_temporary_file(tmp_path, name):
    number = getattr(signal, name)
    # Python handles SIGINT itself (KeyboardInterrupt once the call returns); a program that
    # gives it back to its default action has it handled as the others.
    script = "import signal; signal.signal(signal.SIGINT, signal.SIG_DFL); " if name == "SIGINT" else ""
    script += f"import pellvane; pellvane.analyze({PHOTO!r})"
    process = _start(["-c", script], tmp_path)
    _wait_until_held(process, tmp_path)
    _ended_by(process, number, tmp_path)


@pytest.mark.skipif(not os.path.exists(PHOTO), reason="no corpus")
@pytest.mark.parametrize("name", ["SIGTERM", "SIGHUP"])
def test_a_dask_analyst_ended_while_it_analyses_leaves_no_temporary_file(tmp_path, name):
    child_reads, parent_writes = os.pipe()
    parent_reads, child_writes = os.pipe()
    process = _start(["-m", "pellvane._analyst", str(child_reads), str(child_writes)], tmp_path,
                     pass_fds=(child_reads, child_writes))
    os.close(child_reads)
    os.close(child_writes)
    requests = Connection(parent_writes, readable=False)
    answers = Connection(parent_reads, writable=False)
    requests.send_bytes(pickle.dumps(None))
    assert answers.recv() == "ready"
    requests.send(PHOTO)
    _wait_until_held(process, tmp_path)
    _ended_by(process, getattr(signal, name), tmp_path)
    requests.close()
    answers.close()
