/*
 * Builds the plain C project struct that the engine reads out of strings the object owns. The
 * struct holds raw pointers into those strings, so the factory, the copy constructor and the
 * assignment each call Bind once the strings are in place.
 */
#include "runner/engine_project.h"

#include <utility>

namespace tavolex::runner {

namespace {

#if defined(_WIN32)
#define TAVOLEX_PATH(text) L##text
#else
#define TAVOLEX_PATH(text) text
#endif

// Relative paths: the engine takes them from the program's own folder.
const EngineProject::Path kData = TAVOLEX_PATH("data");
#if defined(_WIN32)
const EngineProject::Path kSeparator = L"\\";
#else
const EngineProject::Path kSeparator = "/";
#endif

}  // namespace

EngineProject EngineProject::FromDataFolder(std::vector<std::string> arguments) {
    EngineProject project;
    project._assets = kData + kSeparator + TAVOLEX_PATH("assets");
    project._icuData = kData + kSeparator + TAVOLEX_PATH("icudtl.dat");
    project._library = kData + kSeparator + TAVOLEX_PATH("app.so");
    project._arguments = std::move(arguments);
    project.Bind();
    return project;
}

// The struct and the pointer list are not copied: they would still point into the other object's
// strings.
EngineProject::EngineProject(const EngineProject& other)
    : _assets(other._assets),
      _icuData(other._icuData),
      _library(other._library),
      _entryPoint(other._entryPoint),
      _arguments(other._arguments) {
    Bind();
}

EngineProject& EngineProject::operator=(const EngineProject& other) {
    if (this != &other) {
        // Copying first means that an allocation failing here throws before this object has
        // changed.
        EngineProject copy(other);
        _assets = std::move(copy._assets);
        _icuData = std::move(copy._icuData);
        _library = std::move(copy._library);
        _entryPoint = std::move(copy._entryPoint);
        _arguments = std::move(copy._arguments);
        // A short string may keep its characters inside the string object, so even a move can
        // change their address.
        Bind();
    }
    return *this;
}

void EngineProject::Bind() {
    _argumentPointers.clear();
    for (const std::string& argument : _arguments) _argumentPointers.push_back(argument.c_str());
    _project = {};
    _project.struct_size = sizeof(TavolexEngineProject);
    _project.assets_path = _assets.c_str();
    _project.icu_data_path = _icuData.c_str();
    _project.application_library_path = _library.c_str();
    // Empty: the application library's default entry.
    _project.entry_point = _entryPoint.c_str();
    // Two arguments give a count of 2 and two pointers, with no closing null after them.
    _project.entry_argument_count = static_cast<int>(_argumentPointers.size());
    _project.entry_arguments = _argumentPointers.data();
    _project.setting_one = 0;
    _project.setting_two = 0;
}

}  // namespace tavolex::runner
