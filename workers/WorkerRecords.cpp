#include "workers/WorkerRecords.h"

void TRecordFrames::Append(std::int32_t Kind, const void* Data, std::size_t Size) {
    const TRecordHeader header{Kind, static_cast<std::uint32_t>(Size)};
    FBytes.append(reinterpret_cast<const char*>(&header), sizeof header);
    FBytes.append(static_cast<const char*>(Data), Size);
}

void TRecordFrames::Add(std::int32_t Kind, const std::vector<std::string>& Parts) {
    std::size_t size = 0;
    for (const std::string& part : Parts)
        size += part.size();
    const TRecordHeader header{Kind, static_cast<std::uint32_t>(size)};
    FBytes.append(reinterpret_cast<const char*>(&header), sizeof header);
    for (const std::string& part : Parts)
        FBytes += part;
}

TFrames ReadFrames(const std::string& Bytes) {
    TFrames frames;
    std::size_t at = 0;
    TRecordHeader header;
    while (at + sizeof header <= Bytes.size()) {
        std::memcpy(&header, Bytes.data() + at, sizeof header);
        at += sizeof header;
        const std::size_t left = Bytes.size() - at;
        if (header.Length > left) {
            frames.Records.push_back(TFrame{header.Kind, Bytes.substr(at), false});
            frames.Whole = false;
            return frames;
        }
        frames.Records.push_back(TFrame{header.Kind, Bytes.substr(at, header.Length), true});
        at += header.Length;
    }
    frames.Whole = at == Bytes.size();
    return frames;
}

bool TakeFrame(std::string& Buffer, TFrame& Frame) {
    TRecordHeader header;
    if (Buffer.size() < sizeof header)
        return false;
    std::memcpy(&header, Buffer.data(), sizeof header);
    if (header.Length > Buffer.size() - sizeof header)
        return false;
    Frame = TFrame{header.Kind, Buffer.substr(sizeof header, header.Length), true};
    Buffer.erase(0, sizeof header + header.Length);
    return true;
}
