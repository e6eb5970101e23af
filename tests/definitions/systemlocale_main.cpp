// The system locale made Japanese around the application object, as both
// programs start: a program of its own, since Qt takes that locale once per
// process. CTest runs it with LC_ALL set and without it.
#include "definitions/translations.h"

#include <QCoreApplication>
#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

QByteArray startLcAll;
bool startHadLcAll = false;
std::string startCtype;

TEST(JapaneseSystemLocale, QtsSystemLocaleIsJapaneseAndTheEnvironmentAsItWas) {
    EXPECT_EQ(QLocale::system().language(), QLocale::Japanese);
    EXPECT_EQ(QLocale::system().formattedDataSize(879), QStringLiteral("879 バイト"));
    // Programs started later see the user's own environment and libc locale.
    EXPECT_EQ(qEnvironmentVariableIsSet("LC_ALL"), startHadLcAll);
    EXPECT_EQ(qgetenv("LC_ALL"), startLcAll);
    EXPECT_EQ(std::string(std::setlocale(LC_CTYPE, nullptr)), startCtype);
}

}  // namespace

int main(int argc, char** argv) {
    startHadLcAll = qEnvironmentVariableIsSet("LC_ALL");
    startLcAll = qgetenv("LC_ALL");
    // What the application object would set without the Japanese locale.
    startCtype = std::setlocale(LC_ALL, "") ? std::setlocale(LC_CTYPE, nullptr) : "C";
    std::setlocale(LC_ALL, "C");
    tavix::JapaneseSystemLocale japanese;
    QCoreApplication app(argc, argv);
    japanese.Restore();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
