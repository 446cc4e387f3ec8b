#include "manager_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <vector>

#include "pm/desktop/object_icons.h"
#include "pm/windows.h"
#include "wdobjcls/object_actions.h"
#include "wdobjcls/object_save.h"

namespace wdobjcls {
namespace {

constexpr int kUpdate = 4101, kSave = 4102, kDelete = 4104, kCancel = 2, kHelp = 4105;

QString Id(int id) { return QString::number(id); }

class ManagerDialog : public QDialog {
 public:
  explicit ManagerDialog(const ManagerDialogParams& params) : params_(params) {
    setObjectName(Id(kManagerDialog));
    setWindowTitle("Object Manager");
    BuildControls();
    Fill();
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->accept();
    done(kResultUpdated);  // the system menu's Close ends as Update does
  }

 private:
  QLineEdit* Field(int id, QFormLayout* form, const char* label) {
    auto* field = new QLineEdit(this);
    field->setObjectName(Id(id));
    form->addRow(label, field);
    return field;
  }

  QPushButton* Button(int id, const char* text, QHBoxLayout* row) {
    auto* button = new QPushButton(os2::pm::QtText(text), this);
    button->setObjectName(Id(id));
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
  }

  void BuildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    icon_ = new QLabel(this);
    icon_->setObjectName(Id(4131));
    top->addWidget(icon_, 0, Qt::AlignTop);
    auto* form = new QFormLayout;
    class_ = Field(4107, form, "Class");
    title_ = Field(4109, form, "Title");
    location_ = Field(4111, form, "Location");
    objectId_ = Field(4113, form, "Object ID");
    top->addLayout(form, 1);
    layout->addLayout(top);
    layout->addWidget(new QLabel("Settings", this));
    settings_ = new QPlainTextEdit(this);
    settings_->setObjectName(Id(4115));
    settings_->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(settings_, 1);
    auto* styles = new QGroupBox("Style", this);
    styles->setObjectName(Id(4116));
    auto* grid = new QGridLayout(styles);
    int index = 0;
    for (const StyleCheck& check : StyleChecks()) {
      auto* box = new QCheckBox(check.text, styles);
      box->setObjectName(Id(static_cast<int>(check.id)));
      grid->addWidget(box, index / 4, index % 4);
      checks_.push_back({box, check.bits});
      ++index;
    }
    layout->addWidget(styles);
    auto* buttons = new QHBoxLayout;
    QPushButton* update = Button(kUpdate, "Update", buttons);
    update->setDefault(true);
    QPushButton* save = Button(kSave, "Save...", buttons);
    QPushButton* remove = Button(kDelete, "Delete...", buttons);
    QPushButton* cancel = Button(kCancel, "Cancel", buttons);
    QPushButton* help = Button(kHelp, "Help", buttons);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(update, &QPushButton::clicked, this, [this] { done(static_cast<int>(Update())); });
    connect(save, &QPushButton::clicked, this, [this] {
      SaveObjectAs(os2::pm::WinHandleOf(this), params_.manager, params_.target);
      done(kResultNotDone);
    });
    connect(remove, &QPushButton::clicked, this,
            [this] { done(static_cast<int>(DeleteManagedObject(params_.target))); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(kResultNotDone); });
    connect(help, &QPushButton::clicked, this, [this] { ShowHelp(focusWidget()); });
  }

  void Fill() {
    ManagerFields fields = FillManagerFields(params_.target, params_.manager);
    class_->setText(os2::pm::QtPlainText(fields.className));
    class_->setReadOnly(true);
    title_->setMaxLength(512);
    title_->setText(os2::pm::QtPlainText(fields.title));
    title_->setModified(false);
    objectId_->setMaxLength(512);
    objectId_->setText(os2::pm::QtPlainText(fields.objectId));
    objectId_->setReadOnly(fields.objectIdReadOnly);
    objectId_->setModified(false);
    location_->setText(os2::pm::QtPlainText(fields.location));
    location_->setReadOnly(true);
    for (const auto& [box, bits] : checks_) box->setChecked(fields.style & bits);
    icon_->setPixmap(os2::pm::ObjectIcon(params_.target));
    settings_->setPlainText(os2::pm::QtPlainText(fields.settings));
  }

  ULONG Update() {
    ManagerEdits edits;
    if (title_->isModified()) edits.title = os2::pm::PlatformText(title_->text());
    if (objectId_->isModified()) edits.objectId = os2::pm::PlatformText(objectId_->text());
    for (const auto& [box, bits] : checks_)
      if (box->isChecked()) edits.checkedStyles |= bits;
    edits.settings = os2::pm::PlatformText(settings_->toPlainText());
    return UpdateObject(params_.target, edits);
  }

  // Help on a control through the manager: Update 4101, Save... 4103,
  // Delete... 4102, anything else 4100.
  void ShowHelp(QWidget* control) {
    ULONG id = control ? os2::pm::WindowId(control) : 0;
    ULONG panel = id == kUpdate ? 4101 : id == kSave ? 4103 : id == kDelete ? 4102 : 4100;
    if (params_.manager) params_.manager->wpDisplayHelp(panel, Values().helpLibrary);
  }

  ManagerDialogParams params_;
  QLabel* icon_ = nullptr;
  QLineEdit *class_ = nullptr, *title_ = nullptr, *location_ = nullptr, *objectId_ = nullptr;
  QPlainTextEdit* settings_ = nullptr;
  std::vector<std::pair<QCheckBox*, ULONG>> checks_;
};

}  // namespace

ULONG RunManagerDialog(const ManagerDialogParams& params) {
  if (!params.target) return kResultNotDone;
  ManagerDialog dialog(params);
  os2::pm::CentreOnScreen(&dialog);
  return os2::pm::RunModalDialog(dialog);
}

}  // namespace wdobjcls
