// Saves a large file at the path it is given, for the test that ends it by a
// console event while the save runs. Exits 0 once saved.

#include <QString>
#include <cstddef>
#include <string>

#include "files/file_saver.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const updater::FileSavePolicy policy{updater::ModeRule::Usual, updater::LinkRule::FollowAny,
                                       updater::SavedFile::kAddOnData,
                                       updater::PathInMessage::AsGiven};
  const std::string bytes(std::size_t{256} << 20, 'b');
  try {
    updater::SaveFileWhole(QString::fromLocal8Bit(argv[1]), bytes, policy);
  } catch (const updater::EFileSaveError&) {
    return 3;
  }
  return 0;
}
