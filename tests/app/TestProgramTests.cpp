// What a run of this test program leaves behind in the temporary folder:
// nothing. Run in a child process with a temporary folder of its own.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "AppTestSupport.h"

namespace {

namespace fs = std::filesystem;

using TestProgramTest = velquist::testsupport::ExpectNoQtWarnings;

// Qt's runtime folder is private to us, as Qt requires it (else it warns and
// the guard fails this test).
TEST_F(TestProgramTest, TheRuntimeFolderIsPrivate) {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    ASSERT_FALSE(runtime.isEmpty());
    struct stat st {};
    ASSERT_EQ(::stat(runtime.toLocal8Bit().constData(), &st), 0) << runtime.toStdString();
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Without XDG_RUNTIME_DIR, Qt would make <temp>/runtime-<user> and leave it.
TEST(TestProgramRunTest, ARunLeavesNothingInTheTemporaryFolder) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.insert(QStringLiteral("TMPDIR"), temp.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A sharded run's settings would leave the child's one case to another shard.
    environment.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    environment.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=TestProgramTest.TheRuntimeFolderIsPrivate")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const std::string output = QString::fromUtf8(child.readAll()).toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;

    std::string left;
    for (const auto& entry : fs::recursive_directory_iterator(temp.path().toStdString())) {
        left += entry.path().string() + "\n";
    }
    EXPECT_EQ(left, "");
}

} // namespace
