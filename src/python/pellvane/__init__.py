"""Pellvane Photo Validator for Python: tells whether a JPEG is an original from a camera.

Each result is a dict holding exactly what one line of ``pellvane-validate --json`` holds
(docs/report-format.md): the file, the codec's facts, the status ("analysed" or
"refused"), the trust rating class, every test's row with its evidence, and the picture.

    >>> import pellvane
    >>> result = pellvane.analyze("photo.jpg")
    >>> result["class"], [row["test"] for row in result["rows"]]

``pellvane.dask`` spreads the same analysis over a Dask cluster.
"""

# Imported under private names: the package's namespace holds what __all__ lists.
import os as _os
import typing as _typing

from . import _pellvane
from ._pellvane import ResultIterator, __version__, analyze, analyze_bytes, library_list

__all__ = [
    "ResultIterator",
    "__version__",
    "analyze",
    "analyze_bytes",
    "analyze_many",
    "jpeg_files",
    "learn",
    "library_list",
]

_JPEG_EXTENSIONS = (".jpg", ".jpeg", ".jpe", ".jfif")
_Path = _typing.Union[str, "_os.PathLike[str]"]


def _starts_like_jpeg(path: str) -> bool:
    # A file that cannot be read is listed, so that it is refused with its reason.
    try:
        with open(path, "rb") as file:
            return file.read(3) == b"\xff\xd8\xff"
    except OSError:
        return True


def jpeg_files(folder: _Path) -> "list[str]":
    """The JPEG files under a folder, at any depth, sorted as the command line sorts them: files
    named .jpg, .jpeg, .jpe or .jfif, and files of any name whose first bytes are a JPEG file's.

    Links to folders are not followed and folders that cannot be read are passed over, as
    ``pellvane-validate FOLDER`` does.
    """
    found = []
    for root, _dirs, files in _os.walk(_os.fspath(folder), followlinks=False):
        for name in files:
            path = _os.path.join(root, name)
            if not _os.path.isfile(path):
                continue
            if _os.path.splitext(name)[1].lower() in _JPEG_EXTENSIONS or _starts_like_jpeg(path):
                found.append(path)
    # Byte order of the UTF-8 names, which is the order of their code points.
    return sorted(found)


def analyze_many(
    paths: "_typing.Union[_Path, _typing.Iterable[_Path]]",
    jobs: "int | None" = None,
    *,
    c2pa_trust: "_typing.Union[_Path, _typing.Iterable[_Path], None]" = None,
    c2pa_allowed: "_typing.Union[_Path, _typing.Iterable[_Path], None]" = None,
    c2pa_trust_config: "_Path | None" = None,
    exemplar_library: "_Path | None" = None,
) -> ResultIterator:
    """Examines many files on `jobs` threads of the module's own (default: one per core) and
    answers an iterator of their objects in the order of `paths`.

    `paths` is an iterable of paths (str or os.PathLike), or one folder, whose files
    ``jpeg_files`` lists. A path that names nothing (a file deleted after it was listed, say)
    gives the refusal record of a file that cannot be opened, as the command line does, and
    the others go on; a folder among the paths raises IsADirectoryError before the work
    starts; a single path that is not a folder raises TypeError (``analyze`` examines one file).
    ``c2pa_trust``, ``c2pa_allowed`` and ``c2pa_trust_config`` replace the installed trust lists
    of the Content Credentials, and ``exemplar_library`` names the library of exemplars the
    files are compared with, as they do for ``analyze``.
    """
    if isinstance(paths, (str, bytes)) or hasattr(paths, "__fspath__"):
        if not isinstance(paths, bytes) and _os.path.isdir(paths):
            paths = jpeg_files(paths)
        else:
            raise TypeError(
                f"analyze_many: expects an iterable of paths or a folder, got {paths!r}; "
                "pellvane.analyze examines one file"
            )
    return _pellvane.analyze_many(
        paths,
        jobs,
        c2pa_trust=c2pa_trust,
        c2pa_allowed=c2pa_allowed,
        c2pa_trust_config=c2pa_trust_config,
        exemplar_library=exemplar_library,
    )


def learn(
    paths: "_typing.Union[_Path, _typing.Iterable[_Path]]",
    library: "_Path | None" = None,
    force: bool = False,
) -> "list[dict]":
    """Learns photos as exemplars of their cameras in the exemplar library, as
    ``pellvane-validate --learn`` does, and answers one dict per file: ``file``, ``outcome``
    ("learned", "already known", "refused" or "failed"), ``exemplar`` (its number, or None) and
    ``reason``.

    `paths` is a path or an iterable of paths; folders stand for their JPEG files
    (``jpeg_files``). Files rated class 1 or 2 are refused unless `force`. `library` is the
    library's path (default: $XDG_DATA_HOME/pellvane/exemplars.sqlite); it is created when
    missing. A library that cannot be used (damaged, foreign, of a newer version) raises
    RuntimeError with the reason, and nothing is learned.
    """
    if isinstance(paths, str) or hasattr(paths, "__fspath__"):
        paths = [paths]
    files: "list[str]" = []
    for path in paths:
        path = _os.fspath(path)
        files.extend(jpeg_files(path) if _os.path.isdir(path) else [path])
    return _pellvane.learn(files, library, force)
