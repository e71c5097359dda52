/*
 * Encrypts and decrypts preset bytes with the Crypto++ legacy passphrase encryptor with MAC. The
 * passphrase comes from AppSettings or from the caller. Each call pumps the whole input through a
 * StringSource pipeline into a string, then copies the string into a QByteArray. Passphrase bytes
 * and plaintext strings are overwritten before they are released. Any library exception is logged
 * and turned into an empty array.
 */
#include "common/models/presetcrypto.h"

#include "common/models/appsettings.h"

#include <QDebug>

#include <cryptopp/default.h>
#include <cryptopp/filters.h>

#include <string>

namespace
{
// Overwrites a buffer that held key material or plaintext before it goes.
void wipe(std::string& text)
{
    // Writing through a volatile pointer keeps the zeroing stores from being dropped as dead
    // before clear.
    volatile char* p = text.empty() ? nullptr : &text[0];
    for (size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}

void wipe(QByteArray& bytes)
{
    volatile char* p = bytes.isEmpty() ? nullptr : bytes.data();
    for (int i = 0; i < bytes.size(); ++i)
        p[i] = 0;
    bytes.clear();
}
} // namespace

QByteArray encryptData(const QByteArray& plain)
{
    return encryptData(plain, AppSettings::instance().presetPassPhrase());
}

QByteArray decryptData(const QByteArray& sealed)
{
    return decryptData(sealed, AppSettings::instance().presetPassPhrase());
}

QByteArray encryptData(const QByteArray& plain, const QString& passPhrase)
{
    QByteArray phrase = passPhrase.toUtf8();
    std::string sealed;
    try {
        // The true argument pumps all input at once. The source takes ownership of the filter it
        // is given, and that filter takes ownership of its sink.
        CryptoPP::StringSource source(
            reinterpret_cast<const CryptoPP::byte*>(plain.constData()),
            static_cast<size_t>(plain.size()), true,
            new CryptoPP::LegacyEncryptorWithMAC(phrase.constData(),
                                                 new CryptoPP::StringSink(sealed)));
    } catch (const CryptoPP::Exception& e) {
        wipe(phrase);
        wipe(sealed);
        qCritical().noquote() << "Failed to encrypt data:" << QString::fromStdString(e.what());
        return QByteArray();
    }
    wipe(phrase);
    const QByteArray result(sealed.data(), static_cast<int>(sealed.size()));
    return result;
}

QByteArray decryptData(const QByteArray& sealed, const QString& passPhrase)
{
    QByteArray phrase = passPhrase.toUtf8();
    std::string plain;
    try {
        // The trailing true makes a MAC mismatch throw, so a wrong passphrase or altered data ends
        // up in the catch below.
        CryptoPP::StringSource source(
            reinterpret_cast<const CryptoPP::byte*>(sealed.constData()),
            static_cast<size_t>(sealed.size()), true,
            new CryptoPP::LegacyDecryptorWithMAC(phrase.constData(),
                                                 new CryptoPP::StringSink(plain), true));
    } catch (const CryptoPP::Exception& e) {
        // The library may have passed some plaintext on before the MAC
        // check failed: none of it is kept.
        wipe(phrase);
        wipe(plain);
        qCritical().noquote() << "Failed to decrypt data:" << QString::fromStdString(e.what());
        return QByteArray();
    }
    wipe(phrase);
    QByteArray result(plain.data(), static_cast<int>(plain.size()));
    // The plaintext string is wiped as soon as the result holds its own copy.
    wipe(plain);
    return result;
}
