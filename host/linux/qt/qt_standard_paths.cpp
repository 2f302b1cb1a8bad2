/*
 * Answers path questions with Qt's own rules, converting between `std::string` and `QString` at
 * each call. `location` maps a base directory to Qt's writable folder for it; the other functions
 * work on the path text, and `absolute` also uses the current working directory.
 */
#include "linux/qt/qt_standard_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace vemora {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QStandardPaths::StandardLocation location_of(BaseDirectory directory) {
  switch (directory) {
    case BaseDirectory::Home: return QStandardPaths::HomeLocation;
    case BaseDirectory::Download: return QStandardPaths::DownloadLocation;
    case BaseDirectory::Document: return QStandardPaths::DocumentsLocation;
    case BaseDirectory::Desktop: return QStandardPaths::DesktopLocation;
    case BaseDirectory::Temp: return QStandardPaths::TempLocation;
    // The App locations include the organization and application names, so these must be set on
    // the application before the first lookup.
    case BaseDirectory::AppData: return QStandardPaths::AppDataLocation;
    case BaseDirectory::AppConfig: return QStandardPaths::AppConfigLocation;
    case BaseDirectory::AppCache: return QStandardPaths::CacheLocation;
    case BaseDirectory::AppLocalData: return QStandardPaths::AppLocalDataLocation;
    case BaseDirectory::Picture: return QStandardPaths::PicturesLocation;
    case BaseDirectory::Audio: return QStandardPaths::MusicLocation;
    case BaseDirectory::Video: return QStandardPaths::MoviesLocation;
  }
  // Reached only by a value outside the listed enumerators; it falls back to the home folder.
  return QStandardPaths::HomeLocation;
}

}  // namespace

std::string QtStandardPaths::location(BaseDirectory directory) {
  // Empty when Qt cannot determine the location; the folder itself may not exist yet.
  return QStandardPaths::writableLocation(location_of(directory)).toStdString();
}

std::string QtStandardPaths::below(const std::string& base, const std::string& path) {
  // An absolute `path` is returned as it is and `base` is ignored; otherwise "/a" and "b" give
  // "/a/b". Any ".." stays in the result.
  return QDir(q(base)).filePath(q(path)).toStdString();
}

// Works on the text alone, without resolving symbolic links: "/a/./b/../c" becomes "/a/c".
std::string QtStandardPaths::clean(const std::string& path) { return QDir::cleanPath(q(path)).toStdString(); }

std::string QtStandardPaths::absolute(const std::string& path) {
  return QDir::current().absoluteFilePath(q(path)).toStdString();
}

bool QtStandardPaths::is_absolute(const std::string& path) { return QDir::isAbsolutePath(q(path)); }

// "/a/b.txt" gives "/a", a bare "b.txt" gives ".", and "/a/b/" gives "/a/b".
std::string QtStandardPaths::parent(const std::string& path) { return QFileInfo(q(path)).path().toStdString(); }

// Empty for a path that ends in a slash.
std::string QtStandardPaths::file_name(const std::string& path) { return QFileInfo(q(path)).fileName().toStdString(); }

// Only what follows the last dot, without the dot: "x.tar.gz" gives "gz".
std::string QtStandardPaths::suffix(const std::string& path) { return QFileInfo(q(path)).suffix().toStdString(); }

}  // namespace vemora
