#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "install_paths.h"
#include "setup_windows.h"
#include "window_helpers.h"

namespace wdsetup::windows {

OptionsDialog::OptionsDialog(SetupRun& run, StartProcedure start) : run_(run), start_(std::move(start)) {
  setObjectName("8500");
  setWindowTitle("Wendaro - Install");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(AddOption("8511", "Copy files from source", run_.options.copyFiles));
  layout->addWidget(AddOption("8509", "Build workplace objects", run_.options.buildObjects));
  layout->addWidget(AddOption("8510", "Install Wendaro", run_.options.workplaceManager));
  layout->addWidget(AddOption("8512", "Install Object Manager", run_.options.objectManager));
  layout->addWidget(AddOption("8513", "Install Object Editor", run_.options.objectEditor));
  layout->addWidget(AddOption("8508", "Install On-line reference", run_.options.onlineReference));
  auto* fields = new QFormLayout;
  source_ = new QLineEdit(QString::fromLatin1(run_.sourceDirectory.c_str()));
  source_->setObjectName("8505");
  source_->setMaxLength(static_cast<int>(kDirectoryLimit));
  target_ = new QLineEdit(QString::fromLatin1(run_.targetDirectory.c_str()));
  target_->setObjectName("8507");
  target_->setMaxLength(static_cast<int>(kDirectoryLimit));
  fields->addRow("Source path:", source_);
  fields->addRow("Install directory:", target_);
  layout->addLayout(fields);
  auto* buttons = new QHBoxLayout;
  auto* install = new QPushButton("Install");
  install->setObjectName("1");
  install->setDefault(true);
  auto* cancel = new QPushButton("Cancel");
  cancel->setObjectName("2");
  buttons->addWidget(install);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(install, &QPushButton::clicked, this, &OptionsDialog::Install);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  TrimSystemMenu(this);
  CentreWindow(this);
}

QCheckBox* OptionsDialog::AddOption(const char* id, const char* text, bool& option) {
  auto* box = new QCheckBox(QString::fromLatin1(text));
  box->setObjectName(id);
  box->setChecked(option);
  connect(box, &QCheckBox::toggled, this, [&option](bool on) { option = on; });
  return box;
}

void OptionsDialog::Install() {
  run_.sourceDirectory = InstallDirectory(source_->text().toLatin1().toStdString());
  run_.targetDirectory = TargetDirectory(target_->text().toLatin1().toStdString());
  start_(run_);
  accept();
}

}  // namespace wdsetup::windows
