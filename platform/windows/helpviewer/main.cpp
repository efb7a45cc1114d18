// The help viewer: shows a help file as plain text, opened at its index. Started by WinHelp
// as a process of its own with two arguments, the file name and the help command; it lives on
// when the program that started it ends.
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/windows/helpviewer/helpfile.h"
#include "util/language.h"
#include "util/messagetext.h"

namespace {

class HelpWindow : public QWidget {
 public:
  explicit HelpWindow(const win::help::LoadResult& help) {
    setWindowTitle(QString::fromUtf8(_("Recallix Help")));
    auto* layout = new QHBoxLayout(this);
    index_ = new QListWidget(this);
    index_->setAccessibleName(QString::fromUtf8(_("Index")));
    index_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text_ = new QPlainTextEdit(this);
    text_->setReadOnly(true);
    text_->setAccessibleName(QString::fromUtf8(_("Help text")));
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Wide enough for the lines of a help file, which are written for 80 columns.
    const QFontMetrics fixed(text_->font());
    const int scrollBar = text_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    text_->setMinimumSize(fixed.horizontalAdvance(QString(80, QLatin1Char('x'))) + scrollBar +
                              2 * text_->frameWidth() + 16,
                          fixed.lineSpacing() * 30);
    layout->addWidget(index_);
    layout->addWidget(text_, 1);

    if (!help.found) {
      index_->hide();
      text_->setPlainText(QString::fromStdString(help.message));
      return;
    }
    // The index page lists the topics after the introduction; every page is plain text.
    QString indexPage = QString::fromUtf8(help.document.introduction);
    if (!help.document.topics.empty()) {
      indexPage += QStringLiteral("\n\n") + QString::fromUtf8(_("Topics:")) + u'\n';
    }
    pages_.push_back(indexPage);
    index_->addItem(QString::fromUtf8(_("Index")));
    for (const win::help::Topic& topic : help.document.topics) {
      const QString name = QString::fromUtf8(topic.name);
      pages_.back() += QStringLiteral("\n  ") + name;
      index_->addItem(name);
    }
    for (const win::help::Topic& topic : help.document.topics) {
      pages_.push_back(QString::fromUtf8(topic.name) + QStringLiteral("\n\n") +
                       QString::fromUtf8(topic.text));
    }
    int widest = 0;
    for (int row = 0; row < index_->count(); ++row) {
      widest = std::max(widest, index_->fontMetrics().horizontalAdvance(index_->item(row)->text()));
    }
    index_->setFixedWidth(widest + 2 * index_->frameWidth() +
                          index_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 16);
    connect(index_, &QListWidget::currentRowChanged, this, [this](int row) {
      if (row >= 0 && row < pages_.size()) text_->setPlainText(pages_[row]);
    });
    index_->setCurrentRow(0);
    index_->setFocus();
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) {
      close();
      return;
    }
    QWidget::keyPressEvent(event);
  }

 private:
  QListWidget* index_;
  QPlainTextEdit* text_;
  QStringList pages_;
};

}  // namespace

int main(int argc, char** argv) {
  // The arguments are taken before Qt sees them, so a file name that looks like one of Qt's
  // own options stays a file name. The command (argv[2]) needs no reading: every command
  // opens the file at its index. Started without a file name, from a shell or a menu, the
  // viewer shows the program's own manual.
  const std::string name = argc > 1 && *argv[1] != '\0' ? argv[1] : win::help::kProgramManual;
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  // The viewer speaks the program's language, and shows the manual in it where one is installed.
  recallix::UseMessageCatalogue();
  const std::string language = recallix::MessageLanguage(recallix::LocaleFromEnvironment());

  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  const std::filesystem::path executable =
      QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
  const win::help::LoadResult help =
      win::help::LoadHelp(name, win::help::SearchDirectories(current, executable), language);

  HelpWindow window(help);
  window.show();
  return QApplication::exec();
}
