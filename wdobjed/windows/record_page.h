// The record page (dialog 10000): one entry of the editor's list in its
// controls, shown from and stored into the entry.
#pragma once

#include <QWidget>
#include <array>

#include "object_record.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace wdobjed::windows {

enum PageId : int {
  kTitleField = 257, kObjectIdField = 258, kSetupField = 259, kLocationBox = 260, kClassBox = 261,
  kFirstStyleBox = 262, kPageText = 287,
  kNewButton = 300, kInsertButton, kCutButton, kCopyButton, kPasteButton, kUndoButton,
  kPageUpButton, kPageDownButton, kTopButton, kBottomButton, kTreeButton, kHelpButton,
  kFirstActionButton = 312,  // U, R, F, D, E
};

class RecordPage : public QWidget {
  Q_OBJECT

 public:
  explicit RecordPage(QWidget* parent);

  // Shows the entry; an unknown action letter leaves the radio buttons.
  void Show(const ObjectRecord& record, const QString& pageText);
  // Reads the controls into the entry; true when that changed the list.
  bool Store(ObjectRecord& record, const ObjectRecord& undo) const;
  void EnablePaging(bool up, bool down);
  void EnablePaste(bool enabled);

 signals:
  void Command(int id);

 private:
  void ShowForAction(int index);
  static void SelectText(QComboBox* box, const std::string& text);

  std::array<QRadioButton*, 5> actions_{};
  QButtonGroup* actionGroup_ = nullptr;
  QComboBox* classBox_ = nullptr;
  QComboBox* locationBox_ = nullptr;
  QLineEdit* title_ = nullptr;
  QLineEdit* objectId_ = nullptr;
  QPlainTextEdit* setup_ = nullptr;
  QGroupBox* styleGroup_ = nullptr;
  std::array<QCheckBox*, kStyleCount> styles_{};
  QWidget* classLabel_ = nullptr;
  QWidget* objectIdLabel_ = nullptr;
  QWidget* setupLabel_ = nullptr;
  QLabel* pageText_ = nullptr;
  std::array<QPushButton*, 12> buttons_{};
  // The box texts last shown or stored: a box whose text differs was changed.
  mutable std::string shownClass_, shownLocation_;
};

}  // namespace wdobjed::windows
