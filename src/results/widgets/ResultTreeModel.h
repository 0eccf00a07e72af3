#pragma once
// Shows a TResultModel in a QTreeView: groups at the top level, their files
// below, a marked file in bold. Columns: a file's name and its folder (a
// group's line shows its size in the name column), each file's size and
// modification time as its search saw them, the number of files and the
// space the extra copies take (on group lines), and the file its group
// keeps; for a picture of a similar group its dimensions and format and its
// distance from the group's first picture.
//
// Sorting reorders only the view: groups by the column (by their first
// file as shown for a name, folder or time), and the files inside each
// group. The result, its report, its file and "all but the first" keep
// the result's own order; the group's first file in that order carries a
// marker. Size, descending, is the result's own order.
//
// "Duplicates only" shows every file but each group's first, as one flat
// list sorted as a whole, with the file its group keeps beside it.

#include <QAbstractItemModel>
#include <QIcon>
#include <QStringList>
#include <unordered_map>
#include <vector>

#include "results/ResultModel.h"

class TResultTreeModel : public QAbstractItemModel, private TResultObserver {
  Q_OBJECT
 public:
  enum TColumn {
    NameColumn,
    FolderColumn,
    KeptColumn,  // the flat list's only
    SizeColumn,
    ModifiedColumn,
    FilesColumn,
    WastedColumn,
    DimensionsColumn,  // pictures only
    DistanceColumn,    // pictures only
    ColumnCount
  };

  explicit TResultTreeModel(TResultModel& result, QObject* parent = nullptr);
  ~TResultTreeModel() override;

  // The tooltip line of a protected file ("ProtectedHint"); such a file
  // shows with a lock icon, in the colour of links.
  QString ProtectedHint;
  // The tooltip line of a group's first file, the one "all but the
  // first" keeps ("FirstFileHint").
  QString FirstFileHint;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override { return ColumnCount; }
  QVariant data(const QModelIndex& index, int role) const override;
  // Typing a name's first letters finds it also where its shown text is
  // isolated (a right-to-left window).
  QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                        Qt::MatchFlags flags) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Column titles in the current language, in the order of TColumn.
  void SetHeaders(const QStringList& titles);

  // Sorts the view by column; ties keep the result's order. Lines added
  // later go last until this is called again.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
  int SortColumn() const { return SortColumn_; }
  Qt::SortOrder SortOrder() const { return SortOrder_; }
  // The order a column sorts in at its first click: names ascending,
  // figures and times largest first.
  static Qt::SortOrder InitialOrder(int column);

  // The flat list of the copies that would go, or the tree. Views are
  // reset: they lose their selection and open groups.
  void SetDuplicatesOnly(bool on);
  bool DuplicatesOnly() const { return Flat_; }

  // The index of a group (invalid in the flat list) or of a file (invalid
  // for a group's first file in the flat list).
  QModelIndex GroupIndex(const TResultGroup* group, int column = 0) const;
  QModelIndex FileIndex(const TResultFile* file, int column = 0) const;
  // The group or file behind an index (nullptr for the other kind).
  TResultGroup* GroupAt(const QModelIndex& index) const;
  TResultFile* FileAt(const QModelIndex& index) const;
  // Whether any group is one of similar pictures (the picture columns
  // are worth showing).
  bool HasPictures() const;
  // The file a group keeps: its first in the result's order.
  static const TResultFile* FirstFile(const TResultGroup& group);

  // The names of the result with the most bytes, at most count of them, as
  // shown, and the largest group's size as its line shows it: what the name
  // column is fitted to.
  QStringList LongestNames(size_t count) const;

 private:
  void BeginInsertGroup(int row) override;
  void EndInsertGroup() override;
  void BeginInsertFile(const TResultGroup& group, int row) override;
  void EndInsertFile() override;
  void BeginRemoveFile(const TResultGroup& group, int row) override;
  void EndRemoveFile() override;
  void BeginRemoveGroup(int row) override;
  void EndRemoveGroup() override;
  void MarkChanged(const TResultFile& file) override;
  void PictureChanged(const TResultFile& file) override;
  void BeginReset() override;
  void EndReset() override;

  // A shown order of lines, of the groups or of a group's files: shown
  // row -> result row and back.
  struct TOrder {
    std::vector<int> ToResult, ToShown;
    // ToShown from ToResult.
    void Invert() {
      ToShown.assign(ToResult.size(), 0);
      for (size_t s = 0; s < ToResult.size(); ++s) ToShown[size_t(ToResult[s])] = int(s);
    }
    // A line added at resultRow shows last.
    void Insert(int resultRow) {
      for (int& r : ToResult)
        if (r >= resultRow) ++r;
      ToResult.push_back(resultRow);
      Invert();
    }
    void Remove(int resultRow) {
      ToResult.erase(ToResult.begin() + ToShown[size_t(resultRow)]);
      for (int& r : ToResult)
        if (r > resultRow) --r;
      Invert();
    }
  };
  void ComputeOrder();
  void ComputeTreeOrder();
  void ComputeFlatList();
  void Relayout();
  int ShownRow(int resultRow) const;
  int ResultRow(int shownRow) const;
  int ShownFileRow(const TResultGroup* group, int resultRow) const;
  int ResultFileRow(const TResultGroup* group, int shownRow) const;
  int FlatRow(const TResultFile* file) const;
  void FlatChanged() {
    FlatRowsStale_ = true;
    StaleLookups_ = 0;
  }
  void GroupFiguresChanged(const TResultGroup* group);
  void KeptChanged();
  QVariant FileData(const TResultFile& file, int column, int role) const;

  TResultModel& Result_;
  QStringList Headers_;
  int SortColumn_ = SizeColumn;
  Qt::SortOrder SortOrder_ = Qt::DescendingOrder;
  bool Sorted_ = false;  // the order holds every line
  // Empty while the groups are shown in the result's order; a group has
  // an order of its files only while it is not the result's.
  TOrder GroupOrder_;
  std::unordered_map<const TResultGroup*, TOrder> FileOrders_;
  // The flat list and where each of its files is (built when asked).
  bool Flat_ = false;
  std::vector<TResultFile*> FlatFiles_;
  mutable std::unordered_map<const TResultFile*, int> FlatRows_;
  mutable bool FlatRowsStale_ = true;
  mutable int StaleLookups_ = 0;  // lookups by scanning since the list changed
  int PendingRow_ = -1;                    // the result row of a group or file being added or removed
  int PendingFlatRow_ = -1;                // the flat line being removed
  bool PendingKeptChange_ = false;         // a group's first file changes
  const TResultGroup* PendingGroup_ = nullptr;  // the group of a file being added or removed
  QIcon FirstFileIcon_, NoIcon_, ProtectedIcon_;  // looked up once, not at each paint
};
