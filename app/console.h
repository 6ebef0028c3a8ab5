#pragma once
// Where the command line's output goes.

namespace updater {

// A program built for the window has no console of its own: on Windows its
// output then goes to the console it was started from, where a stream was not
// redirected. Elsewhere the streams are already there.
void ReachStartingConsole();

}  // namespace updater
