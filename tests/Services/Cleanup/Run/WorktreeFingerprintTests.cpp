#include "Services/Cleanup/Run/WorktreeFingerprint.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace {

QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

TEST(WorktreeFingerprint, StatusDigestIsLowerCaseSha256)
{
    EXPECT_EQ(WorktreeFingerprint::statusDigest({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(WorktreeFingerprint::statusDigest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(WorktreeFingerprint, HashesTheExactByteLayout)
{
    const QString digest = WorktreeFingerprint::statusDigest("status");
    const auto fingerprint = WorktreeFingerprint::make("/repo", "/repo/wt/./feature", QString("abc123"),
                                                       QString("feature"), digest, {"node_modules", ".env"});
    const QByteArray expected = QByteArray("/repo") + '\0' + "/repo/wt/feature" + '\0' + "abc123" + '\0' + "feature"
        + '\0' + digest.toLatin1() + '\0' + ".env" + '\0' + "node_modules" + '\0';
    EXPECT_EQ(fingerprint.value, sha256Hex(expected));
    EXPECT_EQ(fingerprint.value.size(), 64);

    // Absent HEAD and branch add only their zero bytes; no ignored names add nothing.
    const auto bare = WorktreeFingerprint::make("/r", "/w", std::nullopt, std::nullopt, digest, {});
    EXPECT_EQ(bare.value, sha256Hex(QByteArray("/r") + '\0' + "/w" + '\0' + '\0' + '\0' + digest.toLatin1() + '\0'));
}

TEST(WorktreeFingerprint, IgnoredOrderAndDotComponentsDoNotMatterButEntriesDo)
{
    const QString digest = WorktreeFingerprint::statusDigest("x");
    const auto a = WorktreeFingerprint::make("/r", "/w", QString("h"), QString("b"), digest, {"b", "a"});
    const auto b = WorktreeFingerprint::make("/r/", "/w/.", QString("h"), QString("b"), digest, {"a", "b"});
    const auto c = WorktreeFingerprint::make("/r", "/w", QString("h"), QString("b"), digest, {"a"});
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

} // namespace
