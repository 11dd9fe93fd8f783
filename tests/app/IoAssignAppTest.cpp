// The IO signal window as the main window opens it from its action, refreshes
// it after a parameter file upload and closes it when the link is lost.
#include "config/Frmhioassign.h"
#include "params/Frmhconfigload.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestFiles.h"

#include <QPointer>

namespace {

class IoAssignAppTest : public AppTest {};

// Opening once and closing with the link: the tool window tables.
TEST_F(IoAssignAppTest, OpensFromItsActionAndShowsAnUpload)
{
    ASSERT_TRUE(StartOnline());
    TMainForm& form = *mainForm;
    Trigger("ShowIOAssign");
    QPointer<TToolWindow> opened = form.ToolWindow("ShowIOAssign");
    ASSERT_FALSE(opened.isNull());
    auto* window = qobject_cast<TfrmIOAssign*>(opened.data());
    ASSERT_NE(window, nullptr);
    ASSERT_NE(qobject_cast<QMdiSubWindow*>(window->parentWidget()), nullptr);
    Trigger("ShowIOAssign");
    EXPECT_EQ(form.MdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(window->RowItem(0)->text(TfrmIOAssign::ColumnFunction), QStringLiteral("Alarm Reset"));

    // A file that gives input 0 "Limit [-]" inverted and output 2 "Brake".
    const auto firmware = static_cast<std::uint16_t>(form.CurrentComm()->RegisterImage[RegFirmwareVersion].UValue);
    const QString file =
        WriteTestFile(QDir(WorkDir()).filePath(QStringLiteral("io.xml")), firmware, [](QDomElement& root) {
            SetText(Child(Child(root, "Config-InOut"), "Input0-Configuration"), QStringLiteral("32772"));
            SetText(Child(Child(root, "Config-InOut"), "Output2-Configuration"), QStringLiteral("4"));
        });
    form.UploadWindow()->FinalWaitMs = 0;
    prompts.QueueFileAnswer(file);
    Trigger("LoadParms");
    ASSERT_EQ(Drive().Register(2900), 32772);
    EXPECT_EQ(window->RowItem(0)->text(TfrmIOAssign::ColumnFunction), QStringLiteral("Limit [-]"));
    EXPECT_FALSE(window->RowItem(0)->icon(TfrmIOAssign::ColumnInv).isNull());
    EXPECT_EQ(window->RowItem(8)->text(TfrmIOAssign::ColumnFunction), QStringLiteral("Brake"));
}

}  // namespace
