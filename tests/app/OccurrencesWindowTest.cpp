// What a copy of rows of "Ocorrências" puts on the clipboard.
#include <QStandardItemModel>
#include <QtTest>

#include "app/OccurrencesWindow.h"
#include "tests/app/TestWindow.h"

namespace kvr {

class OccurrencesWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Cells a spreadsheet would run as formulas get an apostrophe, as in the
  // CSV form; numbers, blanks first and plain texts stay.
  void CopiedRowsKeepFormulasFromRunning() {
    QStandardItemModel model(0, 3);
    model.appendRow({new QStandardItem("=SOMA(A1)"), new QStandardItem("-3"), new QStandardItem("texto")});
    model.appendRow({new QStandardItem("@x"), new QStandardItem(" =y"), new QStandardItem("+1,5x")});
    QModelIndexList rows = {model.index(1, 0), model.index(0, 0)};
    QCOMPARE(CopiedRows(model, rows), QString("'@x\t =y\t'+1,5x\n'=SOMA(A1)\t-3\ttexto"));
  }
};

KVR_QTEST_REGISTER(OccurrencesWindowTest)

}  // namespace kvr

#include "OccurrencesWindowTest.moc"
