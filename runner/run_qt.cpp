#include "runner/run_qt.h"

#include <QApplication>
#include <memory>

#include "runner/engine_project.h"
#include "runner/engine_window.h"
#include "runner/utils.h"

namespace tavolex::runner {

int RunWithQt(int argc, char** argv) {
    // The toolkit first, as the windowing system; the engine joins it. The
    // command line changes nothing, Qt's own options included.
    int toolkitArgc = 1;
    char name[] = "tavolex_zelto_app";
    char* toolkitArgv[] = {name, nullptr};
    QApplication toolkit(toolkitArgc, toolkitArgv);
    // Only the main window's own closing ends the loop, as on Windows.
    QApplication::setQuitOnLastWindowClosed(false);

    const EngineProject project = EngineProject::FromDataFolder(CollectEntryArguments(argc, argv));
    auto window = std::make_unique<EngineWindow>(project);
    if (!window->OpenWindow("TAVOLEX Zelto", 10, 10, 1280, 720)) return 1;
    window->SetExitOnClose(true);

    QApplication::exec();

    // Releases the engine if the window still held it.
    window->TearDown();
    const int code = window->ExitCode();
    window.reset();
    return code;
}

}  // namespace tavolex::runner
