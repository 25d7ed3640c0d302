/*
 * Checks which folder a picture dialog opens in, first through the bare decision of
 * StartFolder::Choose and then through real dialogs from MakePictureDialog. The fixture builds a
 * small tree in a temporary directory, and its Places helper hands those paths to Choose as the
 * locations to weigh. The last test instead changes the current folder and two environment
 * variables of the whole process. It keeps the folders the two dialogs show as strings, then puts
 * the process back before comparing them.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

#include "Dialogs.h"
#include "Fixtures.h"
#include "StartFolder.h"

namespace {

// A user's home with Pictures and Documents, a class folder in Documents, the
// program's installed folder and the system's folder, side by side.
class StartFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        for (const char* folder :
             {"home/Resimler", "home/Belgeler/9-A Sınıfı", "Program Files/Vesika/platforms",
              "Program Files/Vesika 2", "Windows/System32"})
            ASSERT_TRUE(QDir(m_root.path()).mkpath(folder));
        // The link's target comes first and its own name second. Reached through this name, the
        // program's folder has a path that shares no text with its real one below the root.
        ASSERT_TRUE(QFile::link(Path("Program Files/Vesika"), Path("home/kısayol")));
    }
    // The root is resolved because a temporary directory may itself lie behind a link, and
    // expected paths would then differ in text from resolved ones. The relative part is appended
    // untouched, so it may name a link or something that does not exist.
    QString Path(const QString& relative) const {
        return QDir(m_root.path()).canonicalPath() + '/' + relative;
    }
    // An absolute path such as "/" passes unchanged, since Path would put it below the temporary
    // root. The braces fill the members by position, so their order must follow the declaration.
    ui::StartFolder::Places Places(const QString& current) const {
        return {current.startsWith('/') ? current : Path(current),
                Path("Program Files/Vesika"),
                Path("home"),
                Path("home/Resimler"),
                Path("home/Belgeler"),
                Path("Windows")};
    }
    QTemporaryDir m_root;
};

}  // namespace

TEST_F(StartFolderTest, StaysInAFolderOfTheUsersOwnAndLeavesEveryOtherForPictures) {
    const struct {
        const char* current;
        const char* expected;
    } cases[] = {
        {"home/Belgeler/9-A Sınıfı", "home/Belgeler/9-A Sınıfı"},
        {"home/Belgeler", "home/Belgeler"},
        {"Program Files/Vesika 2", "Program Files/Vesika 2"},  // a name that only begins alike
        {"Program Files/Vesika", "home/Resimler"},
        {"Program Files/Vesika/platforms", "home/Resimler"},
        {"home/kısayol", "home/Resimler"},  // the program's folder through a link
        {"home", "home/Resimler"},
        {"Windows/System32", "home/Resimler"},
        {"/", "home/Resimler"},
        {"gone", "home/Resimler"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        EXPECT_EQ(ui::StartFolder::Choose(Places(c.current)), Path(c.expected));
    }
}

TEST_F(StartFolderTest, WithoutPicturesTakesDocumentsThenHome) {
    ui::StartFolder::Places places = Places("Program Files/Vesika");
    places.pictures = Path("home/Pictures");  // named, but never made
    EXPECT_EQ(ui::StartFolder::Choose(places), Path("home/Belgeler"));
    // An empty path is a location with no name at all, unlike the named but missing folder above;
    // both are passed over, which leaves home.
    places.documents.clear();
    EXPECT_EQ(ui::StartFolder::Choose(places), Path("home"));
}

TEST_F(StartFolderTest, FirstOpenDialogStartedInTheProgramsFolderShowsPictures) {
    const QString previousDir = QDir::currentPath();
    const QByteArray previousHome = qgetenv("HOME");
    // qgetenv gives an empty array for an unset variable as well as for an empty one, so this flag
    // decides between setting and unsetting at the end.
    const bool hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const QByteArray previousConfig = qgetenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(QDir(Path("home")).mkpath("Pictures"));
    ASSERT_TRUE(QDir(Path("home")).mkpath("Belgeler/9-A Sınıfı"));
    qputenv("HOME", Path("home").toUtf8());
    qputenv("XDG_CONFIG_HOME", Path("home/.config").toUtf8());  // no user-dirs.dirs: Pictures
    QDir::setCurrent(QCoreApplication::applicationDirPath());

    std::unique_ptr<QFileDialog> first(ui::MakePictureDialog(nullptr, QString()));
    const QString firstFolder = first->directory().absolutePath();
    // Once pictures were chosen, the next dialog shows them.
    const QString chosen = Path("home/Belgeler/9-A Sınıfı/Emre Koç.jpg");
    // The content is no picture; what the test compares is the folder of this path.
    ASSERT_TRUE(fixtures::WriteFile(chosen, "x"));
    std::unique_ptr<QFileDialog> next(ui::MakePictureDialog(nullptr, chosen));
    const QString nextFolder = next->directory().absolutePath();

    QDir::setCurrent(previousDir);
    qputenv("HOME", previousHome);
    if (hadConfig)
        qputenv("XDG_CONFIG_HOME", previousConfig);
    else
        qunsetenv("XDG_CONFIG_HOME");
#ifdef Q_OS_WIN
    // Windows names the user's Pictures itself, whatever HOME says.
    EXPECT_EQ(firstFolder, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
#else
    EXPECT_EQ(firstFolder, Path("home/Pictures"));
#endif
    EXPECT_EQ(nextFolder, Path("home/Belgeler/9-A Sınıfı"));
}
