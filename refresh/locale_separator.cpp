/*
 * Narrows the system locale's decimal point, which Qt gives as a string, to a single char.
 */
#include "refresh/locale_separator.h"

#include <QLocale>
#include <QString>

namespace updater {

char LocaleDecimalSeparator() {
  const QString point = QLocale::system().decimalPoint();
  if (point.size() == 1 && point.at(0).unicode() < 0x100) {
    return static_cast<char>(point.at(0).unicode());
  }
  return '.';
}

}  // namespace updater
