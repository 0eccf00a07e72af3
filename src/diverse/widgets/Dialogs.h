#pragma once
// Every modal question the program asks goes through TDialogs, so tests can
// script the answers. TQtDialogs shows the real dialogs.

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

class QWidget;

class TDialogs {
 public:
  enum class Icon { Information, Warning, Error, Question };
  virtual ~TDialogs() = default;

  // Message box with a single OK button. Its caption is shown whole and a
  // number in its text is never broken across lines.
  virtual void Message(Icon icon, const QString& caption, const QString& text) = 0;
  // Yes/No with the question icon and No as the default button.
  virtual bool Question(const QString& caption, const QString& text) = 0;
  // Folder picker titled "Select a folder"; start (bytes, may be empty) is
  // the folder shown first. Returns the chosen folder's bytes.
  virtual std::optional<std::string> SelectFolder(const std::string& start) = 0;
  // Open and save dialogs; filter such as "*.qsp"; start is the name
  // offered first (may be empty). No overwrite question.
  virtual std::optional<QString> OpenFile(const QString& filter, const QString& start) = 0;
  virtual std::optional<QString> SaveFile(const QString& filter, const QString& start) = 0;
  // A save dialog offering several file types (filters such as "*.json");
  // type receives the index of the one chosen. By default the first type,
  // through SaveFile.
  virtual std::optional<QString> SaveFileOfType(const QStringList& filters, const QString& start, int& type) {
    type = 0;
    return SaveFile(filters.join(";;"), start);
  }
  // The desktop's open action on a file path or an address.
  virtual void OpenUrl(const QString& pathOrAddress) = 0;
  // The desktop's open action on a local page; false when nothing could
  // be started to show it (no browser).
  virtual bool OpenPage(const QString& path) {
    OpenUrl(path);
    return true;
  }
};

class TQtDialogs : public TDialogs {
 public:
  explicit TQtDialogs(QWidget* owner) : Owner_(owner) {}
  void Message(Icon icon, const QString& caption, const QString& text) override;
  bool Question(const QString& caption, const QString& text) override;
  std::optional<std::string> SelectFolder(const std::string& start) override;
  std::optional<QString> OpenFile(const QString& filter, const QString& start) override;
  std::optional<QString> SaveFile(const QString& filter, const QString& start) override;
  std::optional<QString> SaveFileOfType(const QStringList& filters, const QString& start, int& type) override;
  void OpenUrl(const QString& pathOrAddress) override;
  bool OpenPage(const QString& path) override;

  // Texts in the current language; an empty one leaves Qt's own.
  struct TTexts {
    QString Ok, Cancel, Yes, No;
    QString FolderCaption = "Select a folder";
  };
  void SetTexts(const TTexts& texts) { Texts_ = texts; }

 private:
  QWidget* Owner_;
  TTexts Texts_;
};
