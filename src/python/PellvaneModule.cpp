// The extension module pellvane._pellvane: the command line's examination for Python. Each
// result is the object one line of `pellvane-validate --json` holds, as Python values.

#include "analysis/AnalysisReport.h"
#include "analysis/exemplars/ExemplarLibrary.h"
#include "codec/EndingSignals.h"
#include "python/OrderedBatch.h"
#include "report/BuildInfo.h"
#include "report/Examine.h"
#include "report/JsonReport.h"

#include <Python.h>
#include <array>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>
#include <thread>

namespace py = pybind11;

namespace pellvane::python {
namespace {

namespace fs = std::filesystem;

py::object PythonValue(const nlohmann::json& value) {
    using Type = nlohmann::json::value_t;
    switch (value.type()) {
    case Type::null:
    case Type::discarded:
        return py::none();
    case Type::boolean:
        return py::bool_(value.get<bool>());
    case Type::number_integer:
        return py::int_(value.get<int64_t>());
    case Type::number_unsigned:
        return py::int_(value.get<uint64_t>());
    case Type::number_float:
        return py::float_(value.get<double>());
    case Type::string:
        return py::str(value.get_ref<const std::string&>());
    case Type::binary:
        return py::bytes(reinterpret_cast<const char*>(value.get_binary().data()), value.get_binary().size());
    case Type::array: {
        py::list list;
        for (const nlohmann::json& element : value)
            list.append(PythonValue(element));
        return list;
    }
    case Type::object: {
        py::dict dict;
        for (const auto& [key, element] : value.items())
            dict[py::str(key)] = PythonValue(element);
        return dict;
    }
    }
    return py::none();
}

// The object as Python values, exactly as a reader of the command line's line gets it: the
// text goes through the same dump, so invalid UTF-8 from a file is replaced the same way.
py::dict ResultDict(const nlohmann::json& object) {
    const nlohmann::json clean = nlohmann::json::parse(report::JsonLine(object));
    return PythonValue(clean).cast<py::dict>();
}

[[noreturn]] void RaiseOsError(PyObject* type, int error, const std::string& path) {
    errno = error;
    PyErr_SetFromErrnoWithFilename(type, path.c_str());
    throw py::error_already_set();
}

// A path that names nothing, or a folder, raises as Python's open() would.
void RequireFile(const std::string& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) RaiseOsError(PyExc_FileNotFoundError, ENOENT, path);
    if (fs::is_directory(status)) RaiseOsError(PyExc_IsADirectoryError, EISDIR, path);
}

// A folder raises; a path that names nothing is examined, and refused as a file that cannot be
// opened: in a batch it may have vanished after it was listed, which costs that file alone.
void RequireNoFolder(const std::string& path) {
    std::error_code error;
    if (fs::is_directory(path, error)) RaiseOsError(PyExc_IsADirectoryError, EISDIR, path);
}

// Each analysis first makes sure that a signal asking the process to end removes the temporary
// files it holds (codec/EndingSignals.h); Python's own SIGINT stays Python's.
// The paths of a trust keyword argument: None, one path, or an iterable of paths; each must name
// a file, as the command line's --c2pa-trust requires.
std::vector<std::string> TrustFiles(const py::object& value) {
    std::vector<std::string> files;
    if (value.is_none()) return files;
    const py::object fspath = py::module_::import("os").attr("fspath");
    const auto add = [&](const py::handle item) {
        if (!py::isinstance<py::str>(item) && !py::hasattr(item, "__fspath__"))
            throw py::type_error("c2pa trust files must be str or os.PathLike");
        files.push_back(py::cast<fs::path>(fspath(item)).string());
        RequireFile(files.back());
    };
    if (py::isinstance<py::str>(value) || py::hasattr(value, "__fspath__"))
        add(value);
    else
        for (const py::handle item : py::iter(value))
            add(item);
    return files;
}

// The keyword arguments c2pa_trust, c2pa_allowed and c2pa_trust_config, as the command line's
// options: given, they replace the installed default lists.
struct TrustArguments {
    py::object anchors = py::none();
    py::object allowed = py::none();
    py::object config = py::none();

    provenance::TrustSettings Settings() const {
        provenance::TrustSettings trust;
        trust.anchorFiles = TrustFiles(anchors);
        trust.allowedFiles = TrustFiles(allowed);
        const std::vector<std::string> configs = TrustFiles(config);
        if (configs.size() > 1) throw py::value_error("c2pa_trust_config: one file");
        if (!configs.empty()) trust.configFile = configs.front();
        return trust;
    }
};

// A path argument: str or os.PathLike.
std::string PathArgument(const py::object& value, const char* what) {
    if (!py::isinstance<py::str>(value) && !py::hasattr(value, "__fspath__"))
        throw py::type_error(std::string(what) + " must be str or os.PathLike");
    return py::cast<fs::path>(py::module_::import("os").attr("fspath")(value)).string();
}

// The keyword exemplar_library: None, no library; a path, the library whose exemplars the
// analysis compares the file with (read only when a file asks, never created).
decltype(AnalysisSettings::exemplarsOf) ExemplarsOf(const py::object& library) {
    if (library.is_none()) return nullptr;
    auto lookup = std::make_shared<cExemplarLookup>(PathArgument(library, "exemplar_library"));
    return [lookup](const std::string& make, const std::string& model) { return lookup->Of(make, model); };
}

// The library= argument of learn and library_list: None, the default library.
std::string LibraryPath(const py::object& library) {
    const std::string path = library.is_none() ? DefaultLibraryPath() : PathArgument(library, "library");
    if (path.empty())
        throw py::value_error("no folder for the exemplar library (HOME is not set): pass library=");
    return path;
}

py::dict Analyze(const fs::path& path, const py::object& anchors, const py::object& allowed,
                 const py::object& config, const py::object& library) {
    HandleEndingSignals();
    const std::string name = path.string();
    RequireFile(name);
    const provenance::TrustSettings trust = TrustArguments{anchors, allowed, config}.Settings();
    auto exemplarsOf = ExemplarsOf(library);
    nlohmann::json object;
    {
        const py::gil_scoped_release release;
        report::cExaminer examiner;
        examiner.SetC2paTrust(trust);
        examiner.SetExemplarsOf(std::move(exemplarsOf));
        object = examiner.ExamineJson(name);
    }
    return ResultDict(object);
}

py::dict AnalyzeBytes(const py::buffer& data, const std::string& name, const py::object& anchors,
                      const py::object& allowed, const py::object& config, const py::object& library) {
    HandleEndingSignals();
    const provenance::TrustSettings trust = TrustArguments{anchors, allowed, config}.Settings();
    auto exemplarsOf = ExemplarsOf(library);
    // The view keeps the object's memory in place (a bytearray cannot be resized while it is
    // held), so the bytes can be read without the GIL.
    const py::buffer_info view = data.request();
    if (view.ndim > 1 && view.strides.back() != view.itemsize)
        throw py::type_error("analyze_bytes: data must be contiguous bytes");
    const std::span bytes(static_cast<const uint8_t*>(view.ptr),
                          static_cast<size_t>(view.size * view.itemsize));
    nlohmann::json object;
    {
        const py::gil_scoped_release release;
        report::cExaminer examiner;
        examiner.SetC2paTrust(trust);
        examiner.SetExemplarsOf(std::move(exemplarsOf));
        object = examiner.ExamineBytesJson(bytes, name);
    }
    return ResultDict(object);
}

// The refusal record of a file that was not examined, for `reason`: the object the command line
// gives for a file whose examination failed.
py::dict RefusalRecord(const std::string& file, const std::string& reason) {
    AnalysisReport refused;
    refused.refused = true;
    refused.refusal = reason;
    return ResultDict(report::ExaminationJson({file, kFileNotOpened, &refused, nullptr, std::nullopt}));
}

// The iterator analyze_many answers.
class cResultIterator {
  public:
    cResultIterator(std::vector<std::string> paths, size_t jobs, provenance::TrustSettings trust,
                    decltype(AnalysisSettings::exemplarsOf) exemplarsOf)
        : batch_(std::make_unique<cOrderedBatch>(std::move(paths), jobs, std::move(trust),
                                                 std::move(exemplarsOf))) {}

    py::dict Next() {
        if (!batch_) throw py::stop_iteration();
        std::optional<nlohmann::json> object;
        {
            const py::gil_scoped_release release;
            object = batch_->Next();
        }
        if (!object) throw py::stop_iteration();
        return ResultDict(*object);
    }

    // Stops the workers now rather than when the iterator is collected.
    void Close() {
        const py::gil_scoped_release release;
        batch_.reset();
    }

  private:
    std::unique_ptr<cOrderedBatch> batch_;
};

cResultIterator AnalyzeMany(const py::iterable& paths, std::optional<size_t> jobs, const py::object& anchors,
                            const py::object& allowed, const py::object& config, const py::object& library) {
    HandleEndingSignals();
    const provenance::TrustSettings trust = TrustArguments{anchors, allowed, config}.Settings();
    auto exemplarsOf = ExemplarsOf(library);
    // Any iterable of str or os.PathLike, as open() takes them; nothing else.
    const py::object fspath = py::module_::import("os").attr("fspath");
    std::vector<std::string> names;
    for (const py::handle item : paths) {
        if (!py::isinstance<py::str>(item) && !py::hasattr(item, "__fspath__"))
            throw py::type_error("analyze_many: every path must be str or os.PathLike");
        names.push_back(py::cast<fs::path>(fspath(item)).string());
        RequireNoFolder(names.back());
    }
    if (jobs && *jobs == 0) throw py::value_error("analyze_many: jobs must be at least 1");
    const size_t workers = jobs.value_or(std::max(1u, std::thread::hardware_concurrency()));
    return cResultIterator(std::move(names), workers, trust, std::move(exemplarsOf));
}

py::dict LearnRecord(const std::string& file, const LearnResult& result) {
    static constexpr std::array<const char*, 4> kOutcomes{"learned", "already known", "refused", "failed"};
    py::dict record;
    record["file"] = file;
    record["outcome"] = kOutcomes[static_cast<size_t>(result.outcome)];
    const bool hasId =
        result.outcome == LearnOutcome::Learned || result.outcome == LearnOutcome::AlreadyKnown;
    record["exemplar"] = hasId ? py::object(py::int_(result.id)) : py::none();
    record["reason"] = result.reason;
    return record;
}

py::list Learn(const std::vector<std::string>& files, const py::object& library, bool force) {
    HandleEndingSignals();
    const std::string path = LibraryPath(library);
    std::vector<LearnResult> results;
    std::string problem;
    {
        const py::gil_scoped_release release;
        cExemplarLibrary exemplars;
        problem = exemplars.Open(path, LibraryAccess::Write);
        report::cExaminer examiner;
        for (size_t i = 0; problem.empty() && i < files.size(); ++i) {
            const report::FileExamination examination = examiner.Examine(files[i], {});
            examiner.Close();
            results.push_back(LearnExaminedFile(exemplars, files[i], examination.analysis, force));
        }
    }
    if (!problem.empty()) throw std::runtime_error(problem);
    py::list records;
    for (size_t i = 0; i < results.size(); ++i)
        records.append(LearnRecord(files[i], results[i]));
    return records;
}

py::list LibraryList(const py::object& library) {
    const std::string path = LibraryPath(library);
    std::error_code error;
    if (!fs::exists(path, error)) return py::list();
    cExemplarLibrary exemplars;
    if (const std::string problem = exemplars.Open(path, LibraryAccess::Read); !problem.empty())
        throw std::runtime_error(problem);
    const LibraryResult<std::vector<Exemplar>> listed = exemplars.List();
    if (!listed.Ok()) throw std::runtime_error(listed.problem);
    py::list records;
    for (const Exemplar& exemplar : listed.value) {
        nlohmann::json object = nlohmann::json::parse(ExemplarsJson({exemplar}))["exemplars"][0];
        object["id"] = exemplar.id;
        records.append(PythonValue(object));
    }
    return records;
}

} // namespace
} // namespace pellvane::python

PYBIND11_MODULE(_pellvane, module) {
    using namespace pellvane::python;
    module.doc() = "The analysis of Pellvane Photo Validator: the compiled part of the pellvane package.";
    module.attr("__version__") = std::string(pellvane::report::kProgramVersion);

    module.def("analyze", &Analyze, py::arg("path"), py::kw_only(), py::arg("c2pa_trust") = py::none(),
               py::arg("c2pa_allowed") = py::none(), py::arg("c2pa_trust_config") = py::none(),
               py::arg("exemplar_library") = py::none(),
               R"doc(Examines one file and answers the object one line of `pellvane-validate --json` holds.

A file that is no JPEG picture, or whose structure is damaged, gives its refusal record
("status": "refused" with the reason in "error"); a path that names nothing raises
FileNotFoundError, a folder IsADirectoryError. The GIL is released while the file is analysed.
`c2pa_trust` (PEM anchors), `c2pa_allowed` (PEM end-entity certificates), each a path or a list
of paths, and `c2pa_trust_config` (accepted key usages) replace the installed trust lists for
the Content Credentials, as the command line's --c2pa-trust, --c2pa-allowed and
--c2pa-trust-config do. `exemplar_library` (a path) is the library of exemplars the file is
compared with; None (the default) uses none. It is read only, and never created.)doc");

    module.def("analyze_bytes", &AnalyzeBytes, py::arg("data"), py::arg("name") = "", py::kw_only(),
               py::arg("c2pa_trust") = py::none(), py::arg("c2pa_allowed") = py::none(),
               py::arg("c2pa_trust_config") = py::none(), py::arg("exemplar_library") = py::none(),
               R"doc(Examines a file held in memory (any bytes-like object) and answers its object, with
`name` as its "file". The bytes are examined where they are, without writing them anywhere;
bytes over the file-size limit (2 GiB) are refused as such a file is. The GIL is released while the bytes are analysed.)doc");

    module.def("learn", &Learn, py::arg("files"), py::arg("library") = py::none(), py::arg("force") = false,
               "Learns files as exemplars; pellvane.learn takes folders too.");
    module.def("library_list", &LibraryList, py::arg("library") = py::none(),
               "The exemplars of a library, as dicts; [] when it does not exist.");

    module.def("_refusal_record", &RefusalRecord, py::arg("file"), py::arg("reason"),
               "The refusal record of a file that was not examined, with `reason` as its error.");

    py::class_<cResultIterator>(module, "ResultIterator",
                                "The results of analyze_many, one dict per path, in the order of the paths.")
        .def("__iter__", [](cResultIterator& self) -> cResultIterator& { return self; })
        .def("__next__", &cResultIterator::Next)
        .def("close", &cResultIterator::Close,
             "Stops the workers; the files still to come are not examined.");

    module.def("analyze_many", &AnalyzeMany, py::arg("paths"), py::arg("jobs") = py::none(), py::kw_only(),
               py::arg("c2pa_trust") = py::none(), py::arg("c2pa_allowed") = py::none(),
               py::arg("c2pa_trust_config") = py::none(), py::arg("exemplar_library") = py::none(),
               R"doc(Examines many files on `jobs` threads of the module's own (default: one per core)
and answers an iterator of their objects in the order of `paths`, an iterable of paths
(pellvane.analyze_many also takes a folder). A path that names nothing gives the refusal
record of a file that cannot be opened, as the command line does; a folder among the paths
raises IsADirectoryError before the work starts.)doc");
}
