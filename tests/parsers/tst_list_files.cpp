#include <QtTest>
class ListFilesTest : public QObject {
    Q_OBJECT
};
QTEST_GUILESS_MAIN(ListFilesTest)
#include "tst_list_files.moc"
