#include "record_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "pm/windows.h"
#include "prf/prf.h"
#include "wps/winobject_api.h"

namespace wdobjed::windows {

namespace {

using os2::pm::PlatformText;
using os2::pm::QtPlainText;
using os2::pm::QtText;

constexpr int kMaxFieldText = 259;

const char* const kButtonTexts[12] = {"New",      "~Insert",   "Cu~t", "~Copy",   "~Paste", "U~ndo",
                                      "Pg ~Up",   "Pg ~Down",  "~Top", "~Bottom", "~Tree",  "~Help"};

QString Id(int id) { return QString::number(id); }

std::vector<std::string> RegisteredClasses() {
  std::vector<std::string> names;
  ULONG size = 0;
  if (!WinEnumObjectClasses(nullptr, &size) || size == 0) return names;
  std::vector<std::byte> buffer(size);
  auto* classes = reinterpret_cast<POBJCLASS>(buffer.data());
  if (!WinEnumObjectClasses(classes, &size)) return names;
  for (const OBJCLASS* entry = classes; entry; entry = entry->pNext)
    if (entry->pszClassName) names.emplace_back(entry->pszClassName);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> KnownObjectIds() {
  std::vector<std::string> ids;
  ULONG size = 0;
  if (!PrfQueryProfileSize(HINI_USERPROFILE, "PM_Workplace:Location", nullptr, &size) || size == 0) return ids;
  std::string names(size, '\0');
  PrfQueryProfileData(HINI_USERPROFILE, "PM_Workplace:Location", nullptr, names.data(), &size);
  for (size_t at = 0; at < names.size() && names[at];) {
    ids.emplace_back(names.c_str() + at);
    at += ids.back().size() + 1;
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

QComboBox* FilledBox(int id, const std::vector<std::string>& items, QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName(Id(id));
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->addItem(QString());
  for (const std::string& item : items) box->addItem(QtPlainText(item));
  box->setCurrentIndex(0);
  box->lineEdit()->setMaxLength(kMaxFieldText);
  return box;
}

// A style box cycles Unset, Yes, No.
Qt::CheckState StateOf(Style style) {
  return style == Style::Yes ? Qt::Checked : style == Style::No ? Qt::Unchecked : Qt::PartiallyChecked;
}
Style StyleOf(Qt::CheckState state) {
  return state == Qt::Checked ? Style::Yes : state == Qt::Unchecked ? Style::No : Style::Unset;
}

class StyleBox : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  void nextCheckState() override {
    const Qt::CheckState state = checkState();
    setCheckState(state == Qt::PartiallyChecked ? Qt::Checked
                  : state == Qt::Checked        ? Qt::Unchecked
                                                : Qt::PartiallyChecked);
  }
};

std::string FieldText(const QString& text) { return PlatformText(text).substr(0, kMaxFieldText); }

}  // namespace

RecordPage::RecordPage(QWidget* parent) : QWidget(parent) {
  setObjectName(Id(10000));
  auto* layout = new QGridLayout(this);

  auto* actionGroupBox = new QGroupBox(QStringLiteral("Action"), this);
  auto* actionLayout = new QVBoxLayout(actionGroupBox);
  actionGroup_ = new QButtonGroup(this);
  for (size_t i = 0; i < actions_.size(); ++i) {
    actions_[i] = new QRadioButton(QtPlainText(kActions[i].radioButton), actionGroupBox);
    actions_[i]->setObjectName(Id(kFirstActionButton + static_cast<int>(i)));
    actionGroup_->addButton(actions_[i], static_cast<int>(i));
    actionLayout->addWidget(actions_[i]);
  }
  actions_[0]->setChecked(true);
  connect(actionGroup_, &QButtonGroup::idClicked, this, [this](int index) { ShowForAction(index); });
  layout->addWidget(actionGroupBox, 0, 0, 5, 1);

  auto* fields = new QGridLayout();
  auto addField = [&](int row, const char* label, QWidget* field) {
    auto* text = new QLabel(QtText(label), this);
    text->setBuddy(field);
    fields->addWidget(text, row, 0);
    fields->addWidget(field, row, 1);
    return text;
  };
  classBox_ = FilledBox(kClassBox, RegisteredClasses(), this);
  title_ = new QLineEdit(this);
  title_->setObjectName(Id(kTitleField));
  title_->setMaxLength(255);
  locationBox_ = FilledBox(kLocationBox, KnownObjectIds(), this);
  objectId_ = new QLineEdit(this);
  objectId_->setObjectName(Id(kObjectIdField));
  objectId_->setMaxLength(kMaxFieldText);
  setup_ = new QPlainTextEdit(this);
  setup_->setObjectName(Id(kSetupField));
  classLabel_ = addField(0, "~Class:", classBox_);
  addField(1, "T~itle:", title_);
  addField(2, "~Location:", locationBox_);
  objectIdLabel_ = addField(3, "~Object ID:", objectId_);
  setupLabel_ = addField(4, "~Setup:", setup_);
  layout->addLayout(fields, 0, 1, 5, 1);

  styleGroup_ = new QGroupBox(QStringLiteral("Styles"), this);
  auto* styleLayout = new QGridLayout(styleGroup_);
  for (size_t i = 0; i < kStyleCount; ++i) {
    styles_[i] = new StyleBox(QtPlainText(kStyles[i].checkBox), styleGroup_);
    styles_[i]->setObjectName(Id(kFirstStyleBox + static_cast<int>(i)));
    styles_[i]->setTristate(true);
    styles_[i]->setCheckState(Qt::PartiallyChecked);
    styleLayout->addWidget(styles_[i], static_cast<int>(i % 6), static_cast<int>(i / 6));
  }
  // Enabled by the first choice of an action.
  for (size_t i : {8u, 9u, 10u}) styles_[i]->setEnabled(false);
  layout->addWidget(styleGroup_, 0, 2, 5, 1);

  auto* buttonRow = new QHBoxLayout();
  for (size_t i = 0; i < buttons_.size(); ++i) {
    const int id = kNewButton + static_cast<int>(i);
    buttons_[i] = new QPushButton(QtText(kButtonTexts[i]), this);
    buttons_[i]->setObjectName(Id(id));
    buttons_[i]->setAutoDefault(false);
    if (id == kHelpButton) os2::pm::MakeHelpButton(buttons_[i]);
    else connect(buttons_[i], &QPushButton::clicked, this, [this, id] { emit Command(id); });
    buttonRow->addWidget(buttons_[i]);
  }
  buttons_[kPasteButton - kNewButton]->setEnabled(false);
  layout->addLayout(buttonRow, 5, 0, 1, 3);
  pageText_ = new QLabel(this);
  pageText_->setObjectName(Id(kPageText));
  layout->addWidget(pageText_, 6, 0, 1, 3);
}

void RecordPage::SelectText(QComboBox* box, const std::string& text) {
  if (text.empty()) {
    box->setCurrentIndex(-1);
    box->setEditText(QString());
    return;
  }
  const QString item = QtPlainText(text);
  int index = box->findText(item, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index < 0) {
    index = 1;
    while (index < box->count() && box->itemText(index) < item) ++index;
    box->insertItem(index, item);
  }
  box->setCurrentIndex(index);
}

void RecordPage::Show(const ObjectRecord& record, const QString& pageText) {
  title_->setText(QtPlainText(record.title));
  objectId_->setText(QtPlainText(record.objectId));
  SelectText(classBox_, record.className);
  SelectText(locationBox_, record.location);
  shownClass_ = record.className;
  shownLocation_ = record.location;
  setup_->clear();
  std::string lines;
  for (size_t i = 0; i < record.setupText.size(); ++i)
    if (!(record.setupText[i] == '\r' && i + 1 < record.setupText.size() && record.setupText[i + 1] == '\n'))
      lines.push_back(record.setupText[i]);
  setup_->setPlainText(QtPlainText(lines));
  for (size_t i = 0; i < kStyleCount; ++i) styles_[i]->setCheckState(StateOf(record.styles[i]));
  for (size_t i = 0; i < actions_.size(); ++i)
    if (FindAction(record.action) == &kActions[i]) {
      actions_[i]->setChecked(true);
      ShowForAction(static_cast<int>(i));
    }
  title_->setModified(false);
  objectId_->setModified(false);
  setup_->document()->setModified(false);
  pageText_->setText(pageText);
  buttons_[0]->setFocus();
}

bool RecordPage::Store(ObjectRecord& record, const ObjectRecord& undo) const {
  bool changed = false;
  const int checked = actionGroup_->checkedId();
  record.action = kActions[checked < 0 ? 0 : checked].letter;
  auto storeField = [&](QLineEdit* field, std::string& text) {
    if (!field->isModified()) return;
    text = FieldText(field->text());
    changed = true;
  };
  storeField(title_, record.title);
  storeField(objectId_, record.objectId);
  auto storeBox = [&](QComboBox* box, std::string& text, const std::string& shown) {
    const std::string now = FieldText(box->currentText());
    if (now == shown) return;
    text = now;
    changed = true;
  };
  storeBox(classBox_, record.className, shownClass_);
  storeBox(locationBox_, record.location, shownLocation_);
  shownClass_ = record.className;
  shownLocation_ = record.location;
  std::string setup = PlatformText(setup_->toPlainText());
  std::string withCrLf;
  for (char c : setup) withCrLf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  record.setupText = withCrLf;
  if (setup_->document()->isModified()) changed = true;
  for (size_t i = 0; i < kStyleCount; ++i) record.styles[i] = StyleOf(styles_[i]->checkState());
  if (record.styles != undo.styles) changed = true;
  return changed;
}

void RecordPage::ShowForAction(int index) {
  const bool create = index <= 2, remove = index == 3, update = index == 4;
  if (remove && !objectId_->text().isEmpty()) {
    locationBox_->setEditText(objectId_->text());
    objectId_->clear();
    objectId_->setModified(true);
  }
  classBox_->setVisible(create);
  classLabel_->setVisible(create);
  for (QWidget* widget : std::initializer_list<QWidget*>{objectId_, setup_, styleGroup_, objectIdLabel_, setupLabel_})
    widget->setVisible(create || update);
  for (QCheckBox* box : styles_) box->setEnabled(true);
}

void RecordPage::EnablePaging(bool up, bool down) {
  buttons_[kPageUpButton - kNewButton]->setEnabled(up);
  buttons_[kTopButton - kNewButton]->setEnabled(up);
  buttons_[kPageDownButton - kNewButton]->setEnabled(down);
  buttons_[kBottomButton - kNewButton]->setEnabled(down);
}

void RecordPage::EnablePaste(bool enabled) { buttons_[kPasteButton - kNewButton]->setEnabled(enabled); }

}  // namespace wdobjed::windows
