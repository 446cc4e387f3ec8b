#include "paths_page.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "pm/windows.h"
#include "wdobjcls/paths_page.h"

namespace wdobjcls {
namespace {

class PathsPage : public QWidget {
 public:
  PathsPage(PathsPageData* page, QWidget* parent) : QWidget(parent), page_(page) {
    setObjectName(QString::number(kPathsDialog));
    setWindowTitle("Object Manager Paths");
    OpenPathsPage(page_);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    save_ = Field(kSaveDirectoryField, page_->saveDirectory);
    icon_ = Field(kIconDirectoryField, page_->iconDirectory);
    form->addRow(os2::pm::QtText("Default ~Save Directory:"), save_);
    form->addRow(os2::pm::QtText("~Icon Directory:"), icon_);
    layout->addLayout(form);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    auto* undo = new QPushButton(os2::pm::QtText("~Undo"), this);
    undo->setObjectName(QString::number(kUndoButton));
    auto* help = new QPushButton(os2::pm::QtText("Help"), this);
    help->setObjectName(QString::number(kPathsHelpButton));
    buttons->addWidget(undo);
    buttons->addWidget(help);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(undo, &QPushButton::clicked, this, [this] {
      icon_->setText(os2::pm::QtPlainText(page_->iconDirectory));
      save_->setText(os2::pm::QtPlainText(page_->saveDirectory));
    });
    connect(help, &QPushButton::clicked, this, [this] {
      if (page_->object) page_->object->wpDisplayHelp(kPathsHelpPanel, Values().helpLibrary);
    });
  }
  ~PathsPage() override {
    if (page_ && page_->object) page_->object->wpFreeMem(reinterpret_cast<PBYTE>(page_));
  }

 protected:
  // Enter and Escape would end the notebook: the page stays.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
      event->accept();
      return;
    }
    QWidget::keyPressEvent(event);
  }

 private:
  QLineEdit* Field(ULONG id, const char* text) {
    auto* field = new QLineEdit(this);
    field->setObjectName(QString::number(id));
    field->setMaxLength(static_cast<int>(kDirectoryLength));
    field->setText(os2::pm::QtPlainText(text));
    connect(field, &QLineEdit::textChanged, this,
            [this, id](const QString& now) { PathsFieldChanged(page_, id, os2::pm::PlatformText(now)); });
    return field;
  }

  PathsPageData* page_;
  QLineEdit* save_ = nullptr;
  QLineEdit* icon_ = nullptr;
};

}  // namespace

QWidget* CreatePathsPage(PathsPageData* page, QWidget* parent) { return new PathsPage(page, parent); }

}  // namespace wdobjcls
