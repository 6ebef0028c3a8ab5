#include "app/console.h"

namespace updater {

void ReachStartingConsole() {}

}  // namespace updater
