#pragma once

namespace tavolex::runner {

// The program where the toolkit provides the window and the loop (Linux): the
// toolkit with the program's name only, the engine project from "data"
// beside the program, the main window "TAVOLEX Zelto", the loop. Answers 1
// when the window, the engine or its view cannot be had (the loop never
// runs), else the code the application asked for, 0 after the window was
// closed.
int RunWithQt(int argc, char** argv);

}  // namespace tavolex::runner
