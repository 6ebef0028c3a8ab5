#pragma once
// Reaches into the window for tests and benchmarks: its download buffer, its
// client and the handlers the client's events run.

#include <QByteArray>
#include <QString>

#include "app/updater.h"

namespace updater {

class TFormUpdateProbe {
 public:
  static QByteArray& PageBuffer(TFormUpdate& form) { return form.PageBuffer; }
  static THttpCli& HttpCli(TFormUpdate& form) { return *form.HttpCli1; }
  static const QString& ConfigDir(const TFormUpdate& form) { return form.ConfigDir; }
  static void DocEnd(TFormUpdate& form) { form.HttpCli1DocEnd(); }
};

}  // namespace updater
