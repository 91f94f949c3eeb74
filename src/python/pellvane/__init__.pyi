# Type stubs of the pellvane package (the compiled functions and the pure-Python helpers).

import os
from typing import Any, Dict, Iterable, Iterator, List, Optional, Union

__version__: str

_Path = Union[str, "os.PathLike[str]"]
_BytesLike = Union[bytes, bytearray, memoryview]

# One line of `pellvane-validate --json` as Python values (docs/report-format.md).
Result = Dict[str, Any]

# Trust material for the Content Credentials: one path or several; None keeps the installed lists.
_TrustFiles = Union[_Path, Iterable[_Path], None]

def analyze(
    path: _Path,
    *,
    c2pa_trust: _TrustFiles = None,
    c2pa_allowed: _TrustFiles = None,
    c2pa_trust_config: Optional[_Path] = None,
    exemplar_library: Optional[_Path] = None,
) -> Result: ...
def analyze_bytes(
    data: _BytesLike,
    name: str = "",
    *,
    c2pa_trust: _TrustFiles = None,
    c2pa_allowed: _TrustFiles = None,
    c2pa_trust_config: Optional[_Path] = None,
    exemplar_library: Optional[_Path] = None,
) -> Result: ...

class ResultIterator(Iterator[Result]):
    def __iter__(self) -> "ResultIterator": ...
    def __next__(self) -> Result: ...
    def close(self) -> None: ...

# An iterable of paths, or one folder (its jpeg_files).
def analyze_many(
    paths: Union[_Path, Iterable[_Path]],
    jobs: Optional[int] = None,
    *,
    c2pa_trust: _TrustFiles = None,
    c2pa_allowed: _TrustFiles = None,
    c2pa_trust_config: Optional[_Path] = None,
    exemplar_library: Optional[_Path] = None,
) -> ResultIterator: ...
def jpeg_files(folder: _Path) -> List[str]: ...

# One dict per file: file, outcome ("learned", "already known", "refused", "failed"), exemplar, reason.
def learn(
    paths: Union[_Path, Iterable[_Path]], library: Optional[_Path] = None, force: bool = False
) -> List[Dict[str, Any]]: ...

# One dict per exemplar: id, sha256, fileName, learnedAt, make, model, groups.
def library_list(library: Optional[_Path] = None) -> List[Dict[str, Any]]: ...
