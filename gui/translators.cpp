// The user interface's translations, installed once at start-up.
#include "gui/translators.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

void install_translators() {
  QString locale = QLocale::system().name();
  // Both stay installed for the program's life.
  auto* qt = new QTranslator(QCoreApplication::instance());
  (void)qt->load(QString("qt_") + locale, ".");
  QCoreApplication::installTranslator(qt);
  auto* own = new QTranslator(QCoreApplication::instance());
  (void)own->load(QString("myapp_") + locale, ".");
  QCoreApplication::installTranslator(own);
}
