/*
 * Writes a group's channel settings and their bands as XML attributes and reads them back. It also
 * builds a default channel with its bands spread across frequencies. Real values go through
 * realText and readReal, which report bad values to the scene log with a location. Integer fields
 * are read with readInt and readUInt, which take no log.
 */
#include "trellane/models/channelpeq.h"

#include "trellane/models/scenexml.h"

#include <QDomElement>

namespace tl
{

void BandPEQ::save(QDomElement& element) const
{
    element.setAttribute(QStringLiteral("index"), index);
    element.setAttribute(QStringLiteral("flags"), flags);
    element.setAttribute(QStringLiteral("filter"), filter);
    element.setAttribute(QStringLiteral("fc"), realText(fc));
    element.setAttribute(QStringLiteral("q"), realText(q));
    element.setAttribute(QStringLiteral("boost"), realText(boost));
    element.setAttribute(QStringLiteral("gain"), realText(gain));
    element.setAttribute(QStringLiteral("mask"), QString::number(mask));
}

BandPEQ BandPEQ::load(const QDomElement& element, const QString& where, SceneReadLog& log)
{
    BandPEQ band;
    // Integer fields get no location or log, so a bad or missing value is not reported to the log
    // from here.
    band.index = readInt(element, QStringLiteral("index"));
    band.flags = readInt(element, QStringLiteral("flags"));
    band.filter = readInt(element, QStringLiteral("filter"));
    band.fc = readReal(element, QStringLiteral("fc"), where, log);
    band.q = readReal(element, QStringLiteral("q"), where, log);
    band.boost = readReal(element, QStringLiteral("boost"), where, log);
    band.gain = readReal(element, QStringLiteral("gain"), where, log);
    band.mask = readUInt(element, QStringLiteral("mask"));
    return band;
}

void ChannelPEQ::save(QDomElement& element) const
{
    element.setAttribute(QStringLiteral("channel_id"), channelId);
    element.setAttribute(QStringLiteral("gain"), realText(gain));
    element.setAttribute(QStringLiteral("delay"), realText(delay));
    for (const BandPEQ& band : bands) {
        QDomElement child = element.ownerDocument().createElement(QStringLiteral("band"));
        band.save(child);
        element.appendChild(child);
    }
}

ChannelPEQ ChannelPEQ::load(const QDomElement& element, const QString& where, SceneReadLog& log)
{
    ChannelPEQ channel;
    channel.channelId = readInt(element, QStringLiteral("channel_id"));
    channel.gain = readReal(element, QStringLiteral("gain"), where, log);
    channel.delay = readReal(element, QStringLiteral("delay"), where, log);
    // The location numbers bands from 1 by their position, so the third band reads as "where, band
    // 3". Each band's index still comes from its own attribute, not from this count.
    for (QDomElement child = element.firstChildElement(QStringLiteral("band")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("band")))
        channel.bands.push_back(
            BandPEQ::load(child, QStringLiteral("%1, band %2").arg(where).arg(channel.bands.size() + 1), log));
    return channel;
}

ChannelPEQ makeChannelPEQ(int channelId, int bandsCount)
{
    ChannelPEQ channel;
    channel.channelId = channelId;
    for (int i = 0; i < bandsCount; ++i) {
        BandPEQ band;
        // qint64 keeps i * 17750 from overflowing int for large counts. With 10 bands, band 3 gets
        // 225 + 53250 / 10 = 5550 Hz, band 9 gets 16200 Hz, and band 0 is always at 225 Hz.
        band.fc = static_cast<float>(225 + (qint64(i) * 17750) / bandsCount);
        band.index = i;
        channel.bands.push_back(band);
    }
    return channel;
}

} // namespace tl
