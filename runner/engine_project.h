#pragma once

#include <string>
#include <vector>

#include "engine/engine.h"

namespace tavolex::runner {

// The engine project with the texts it points into; copying it copies them.
class EngineProject {
public:
    using Path = std::basic_string<TavolexEngineChar>;

    // The folder "data" beside the program: the UI assets folder, the ICU data
    // file and the application library; the default entry with `arguments`.
    static EngineProject FromDataFolder(std::vector<std::string> arguments);

    EngineProject(const EngineProject& other);
    EngineProject& operator=(const EngineProject& other);

    // Valid while this object lives unchanged.
    const TavolexEngineProject& Get() const { return _project; }

    const Path& assets_path() const { return _assets; }
    const Path& icu_data_path() const { return _icuData; }
    const Path& application_library_path() const { return _library; }
    const std::vector<std::string>& entry_arguments() const { return _arguments; }

private:
    EngineProject() = default;
    void Bind();

    Path _assets;
    Path _icuData;
    Path _library;
    std::string _entryPoint;
    std::vector<std::string> _arguments;
    std::vector<const char*> _argumentPointers;
    TavolexEngineProject _project{};
};

}  // namespace tavolex::runner
