#pragma once
// Dialogs with answers given in advance, recording every question asked.

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <ostream>
#include <string>

#include "diverse/widgets/Dialogs.h"

class TScriptedDialogs : public TDialogs {
 public:
  struct TShown {
    Icon Kind;
    QString Caption;
    QString Text;
  };

  void Message(Icon icon, const QString& caption, const QString& text) override {
    Shown.push_back({icon, caption, text});
  }
  bool Question(const QString& caption, const QString& text) override {
    Shown.push_back({Icon::Question, caption, text});
    if (Answers.empty()) return false;
    bool answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
  std::optional<std::string> SelectFolder(const std::string& start) override {
    FolderStarts << QString::fromStdString(start);
    if (Folders.empty()) return std::nullopt;
    auto folder = Folders.front();
    Folders.pop_front();
    return folder;
  }
  std::optional<QString> OpenFile(const QString& filter, const QString& start) override {
    Filters << filter;
    FileStarts << start;
    return Pop(Files);
  }
  std::optional<QString> SaveFile(const QString& filter, const QString& start) override {
    Filters << filter;
    FileStarts << start;
    return Pop(Files);
  }
  // Records the filters joined by ";;"; the type chosen comes from Types
  // (the first when none is left).
  std::optional<QString> SaveFileOfType(const QStringList& filters, const QString& start, int& type) override {
    Filters << filters.join(";;");
    FileStarts << start;
    type = Types.empty() ? 0 : Types.front();
    if (!Types.empty()) Types.pop_front();
    return Pop(Files);
  }
  void OpenUrl(const QString& target) override { Opened << target; }
  bool OpenPage(const QString& path) override {
    Opened << path;
    return !NoBrowser;
  }
  bool NoBrowser = false;  // OpenPage finds nothing to show a page with

  QStringList Texts() const {
    QStringList all;
    for (const TShown& s : Shown) all << s.Text;
    return all;
  }

  std::deque<bool> Answers;                   // Yes = true, in order
  std::deque<std::optional<std::string>> Folders;  // folder picker results (bytes)
  std::deque<std::optional<QString>> Files;   // open/save dialog results
  std::deque<int> Types;                      // file types chosen in SaveFileOfType
  std::vector<TShown> Shown;
  QStringList FolderStarts, Filters, FileStarts, Opened;

 private:
  static std::optional<QString> Pop(std::deque<std::optional<QString>>& q) {
    if (q.empty()) return std::nullopt;
    auto v = q.front();
    q.pop_front();
    return v;
  }
};

// Readable QString values in test failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
