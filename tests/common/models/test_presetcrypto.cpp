/*
 * Checks encryptData and decryptData against a fixed sealed sample, against the Crypto++ default
 * decryptor, against damaged and foreign input, and across a change of the configured pass phrase.
 * Before any test, the suite points QSettings at a temporary folder and stores the built-in phrase
 * through AppSettings. The one-argument decryptData and encryptData use that stored phrase. Every
 * failed decryption must return an empty array, log exactly one Error line with a fixed prefix,
 * and keep the pass phrase out of that line.
 */
#include "common/models/appsettings.h"
#include "tests/support/logcapture.h"
#include "common/models/modelnode.h"
#include "common/models/modelnodepeq.h"
#include "common/models/modelpreset.h"
#include "common/models/presetcrypto.h"
#include "tests/common/models/presetstream.h"
#include "tests/support/testprinters.h"

#include <QBuffer>
#include <QSettings>
#include <QTemporaryDir>

#include <cryptopp/default.h>
#include <cryptopp/filters.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace kl::models;

namespace
{
// The same phrase the suite stores as the setting, so the one-argument and two-argument calls on
// knownEnvelope must agree.
const QString builtInPassPhrase = QStringLiteral("tLw8Rmzq7pXdHy2nKc5vbjTo9gfaWsEu3iQeZ");

// PresetStream::smallPreset() sealed once with the library's 5.6-series
// password envelope (DES-EDE2, SHA-1, HMAC/SHA-1) under the built-in pass
// phrase. Existing preset files have this format.
const QByteArray knownEnvelope = QByteArray::fromHex(
    "74391ccc5b6e4b91340ea3c32f7f77238755d2d7fd09613f444cf7ca524d25e24e1e8e1d"
    "dc14e93b20f024d942b0303de423e8766d3cc7f122e17791859363982185592d4363ec89"
    "aa6ae004de93452a6e5592878aa6be3601955e0a4ccee16dcaeaa45ffe5b3662207f7b2c"
    "0ac59cfcb37caaae624aab179224aff229a8dde4475907aa9ed6a12cf4601554e36e56d7"
    "4e222b524cd9625734422c10d2e950bf1e48b89cce1c786506a9d3fce233baeb8f8385e9"
    "dfaf5831b910b1ebce782bb39f8c3431b23b7ac284be213c8c7b1d343ba475cf4da709d8"
    "561b9d7478c30423d1724b5d89455159722e24ea8436ef4c959da020f0baa133e4cd61f1"
    "debc3d17db57ef84ad6b2e8efececf90ee05e96356f5f39fece866f74bda96b4f33109f4"
    "43f5310257ccd46cffe9ff09b2d0277463604b2fcba519aeb4fe44b27cf618f51a1013f4"
    "543de575535eac0000010c8ca6f0e7c88a512b1e4a4a773362886ff6");

class PresetCryptoTest : public ::testing::Test
{
protected:
    // The settings store of this binary lives in a temporary folder.
    static void SetUpTestSuite()
    {
        // Held in a static so the folder lives across every test of the suite; TearDownTestSuite
        // deletes it.
        s_settingsDir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(s_settingsDir->isValid());
        // Redirecting the INI user-scope path before anything is stored keeps settings written in
        // that format during the tests inside the temporary folder.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, s_settingsDir->path());
        // Later tests rely on this being the configured phrase; RoundTripAndThePassPhraseSetting
        // restores it after changing it.
        AppSettings::instance().setPresetPassPhrase(builtInPassPhrase);
    }
    static void TearDownTestSuite() { s_settingsDir.reset(); }

    // Runs decryptData and checks that it failed with its report.
    static void expectDecryptFails(const QByteArray& sealed, const QString& phrase)
    {
        LogCapture capture;
        // An empty result is the only failure signal given to the caller besides the log.
        EXPECT_TRUE(decryptData(sealed, phrase).isEmpty());
        ASSERT_EQ(capture.messages().size(), 1);
        EXPECT_TRUE(capture.messages()[0].startsWith(QStringLiteral("Failed to decrypt data: ")))
            << capture.messages()[0].toStdString();
        EXPECT_EQ(capture.levels()[0], Logger::Error);
        // The pass phrase must not appear in the logged text.
        EXPECT_FALSE(capture.contains(phrase));
    }

    static std::unique_ptr<QTemporaryDir> s_settingsDir;
};
std::unique_ptr<QTemporaryDir> PresetCryptoTest::s_settingsDir;
} // namespace

TEST_F(PresetCryptoTest, KnownEnvelopeOpensAndHoldsThePreset)
{
    // Opens with the configured phrase.
    const QByteArray plain = decryptData(knownEnvelope);
    ASSERT_EQ(plain, PresetStream::smallPreset());
    EXPECT_EQ(decryptData(knownEnvelope, builtInPassPhrase), plain);

    QBuffer buffer;
    buffer.setData(plain);
    buffer.open(QIODevice::ReadOnly);
    ModelPreset preset;
    // The decrypted bytes must also parse as a preset with the expected name, device, channels and
    // nodes.
    ASSERT_TRUE(preset.loadFromFile(buffer));
    EXPECT_EQ(preset.name(), QStringLiteral("KAT preset"));
    EXPECT_EQ(preset.deviceType(), DeviceM3xV);
    ASSERT_EQ(preset.channels().size(), 2u);
    auto gain = std::static_pointer_cast<ModelNode>(preset.channels()[0]->nodeByType(NodeGain));
    EXPECT_EQ(gain->floatValue(), -3.5f);
    auto peq = std::static_pointer_cast<ModelNodePEQ>(preset.channels()[1]->nodeByType(NodePEQ));
    EXPECT_EQ(peq->bandsCount(), 2);
}

TEST_F(PresetCryptoTest, NewerLibraryDefaultFormatDoesNotOpenTheEnvelope)
{
    std::string out;
    bool opened = true;
    try {
        // The last constructor argument makes a failed MAC check throw. With pumpAll true, the
        // whole decryption runs inside the StringSource constructor, so any failure surfaces as an
        // exception here.
        CryptoPP::StringSource source(
            reinterpret_cast<const CryptoPP::byte*>(knownEnvelope.constData()),
            knownEnvelope.size(), true,
            new CryptoPP::DefaultDecryptorWithMAC(builtInPassPhrase.toUtf8().constData(),
                                                  new CryptoPP::StringSink(out), true));
    } catch (const CryptoPP::Exception&) {
        opened = false;
    }
    // The linked library's DefaultDecryptorWithMAC rejects the envelope, so its format differs
    // from this class's default.
    EXPECT_FALSE(opened);
}

TEST_F(PresetCryptoTest, DamagedOrForeignEnvelopesGiveNothing)
{
    // A phrase of similar form but different text.
    expectDecryptFails(knownEnvelope, QStringLiteral("WrongPassPhrase0123456789abcdefghijk"));
    // The last byte cut off.
    expectDecryptFails(knownEnvelope.left(knownEnvelope.size() - 1), builtInPassPhrase);
    expectDecryptFails(QByteArray(), builtInPassPhrase);
    // Only the first ten bytes.
    expectDecryptFails(knownEnvelope.left(10), builtInPassPhrase);
    // Single-bit flips at the start, inside the front part, in the middle and at the last byte;
    // each must be rejected.
    for (int at : {0, 9, 30, knownEnvelope.size() / 2, knownEnvelope.size() - 1}) {
        SCOPED_TRACE(at);
        QByteArray changed = knownEnvelope;
        changed[at] = static_cast<char>(changed[at] ^ 0x01);
        expectDecryptFails(changed, builtInPassPhrase);
    }
}

TEST_F(PresetCryptoTest, RoundTripAndThePassPhraseSetting)
{
    const QByteArray plain = PresetStream::smallPreset();
    // Seals with the configured phrase.
    const QByteArray sealed = encryptData(plain);
    ASSERT_FALSE(sealed.isEmpty());
    EXPECT_NE(sealed, knownEnvelope); // a fresh salt every time
    EXPECT_EQ(decryptData(sealed, builtInPassPhrase), plain);
    // A one-byte input also round-trips.
    EXPECT_EQ(decryptData(encryptData(QByteArray("x")), builtInPassPhrase), QByteArray("x"));

    // Another configured pass phrase seals files the built-in one cannot open.
    const QString other = QStringLiteral("Another9pass8phrase7for6this5site4abc");
    // Changing the setting changes both what encryptData seals with and what the one-argument
    // decryptData opens with.
    AppSettings::instance().setPresetPassPhrase(other);
    const QByteArray sealedOther = encryptData(plain);
    EXPECT_EQ(decryptData(sealedOther), plain);
    expectDecryptFails(sealedOther, builtInPassPhrase);
    // Restores the built-in phrase so later tests see the suite's setting; the explicit phrase
    // below still opens the other file.
    AppSettings::instance().setPresetPassPhrase(builtInPassPhrase);
    EXPECT_EQ(decryptData(sealedOther, other), plain);
}
