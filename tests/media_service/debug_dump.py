#!/usr/bin/env python3
"""Renders the service's debug dump from the values a test hands over, as the reference the
dump must equal byte for byte.

Input (stdin): one JSON object. {"config": {...}} gives the configuration text;
{"session": {...}} gives the channel text and the real-time text of one session. Every piece
is its own format string filled with % formatting, in the dump's order; the pieces are
written to stdout one after another, without a line end of their own. With --pieces the
lengths of the pieces are written instead, one a line, so that a test knows where each piece
ends."""

import json
import sys


def config_pieces(c):
    return [
        "=====session config=====\r\n",
        "\r\n=====Audio config=====\r\nStartPort:%u, EndPort:%u, Qos:%u, Mostime:%u, "
        "NetAteLevel:%u, bSystemVqe:%u\r\n"
        % (c["audio_start"], c["audio_end"], c["qos"], c["mos_time"], c["net_ate_level"],
           c["system_vqe"]),
        "\r\n=====Video config=====\r\nStartPort:%u, EndPort:%u, keyFrameInterval:%u \r\n"
        % (c["video_start"], c["video_end"], c["video_key_interval"]),
        "\r\n=====Aux config=====\r\nStartPort:%u, EndPort:%u,keyFrameInterval:%u \r\n"
        % (c["aux_start"], c["aux_end"], c["aux_key_interval"]),
        "\r\n=====Rdc config=====\r\nStartPort:%u, EndPort:%u\r\n" % (c["rdc_start"], c["rdc_end"]),
    ]


def addr_line(p):
    return "type:%s, localPort:%u, ipaddr:%s, remotePort:%u, ipaddr:%s\r\n" % (
        "ipv4" if p["local_type"] == 2 else "ipv6", p["local_port"], p["local_ip"],
        p["remote_port"], p["remote_ip"])


def audio_half(name, h):
    return ("=====%s=====\r\nbEncrypted:%u, bandWidth:%u, codecName:%s, codecType:%d, pt:%u\r\n"
            "packetTime:%u, sampleRate:%u, bUse2833:%u, 2833pt:%u\r\n"
            "AACLD: enBrMode:%d, bFormatType:%u, ulStreamMuxConfig:%u, aucStreamMuxConfig[0]:%x, "
            "bMuxConfigPresent:%u\r\n"
            % (name, h["encrypted"], h["bandwidth"], h["codec_name"], h["codec_type"], h["pt"],
               h["packet_time"], h["sample_rate"], h["use_2833"], h["pt_2833"], h["br_mode"],
               h["format_type"], h["mux_config"], h["mux_config0"], h["mux_present"]))


VIDEO_ENCODER = ("=====Encoder=====\r\nbEncrypted:%u, bandWidth:%u, encryptBandWidth:%u, codecType:%d, "
                 "pt:%u, h264profile:%u, h264level:%u\r\nframewidth::%u, frameheight:%u, "
                 "framerate:%u, packetmode:%u")


def video_encoder(h, aux):
    text = VIDEO_ENCODER % (h["encrypted"], h["bandwidth"], h["encrypt_bandwidth"],
                            h["codec_type"], h["pt"], h["profile"], h["level"], h["width"],
                            h["height"], h["frame_rate"], h["packet_mode"])
    if aux:
        text += ", uiAuxEncFormatCap:0x%x" % h["aux_format_cap"]
    return text + "\r\n"


def video_decoder(h):
    pieces = [("=====Decoder=====\r\nbEncrypted:%u, bandWidth:%u, codecType:%d, pt:%u, "
               "h264profile:%u, h264level:%u\r\nframewidth::%u, frameheight:%u, framerate:%u, "
               "packetmode:%u, decodePtNum:%u\r\n")
              % (h["encrypted"], h["bandwidth"], h["codec_type"], h["pt"], h["profile"],
                 h["level"], h["width"], h["height"], h["frame_rate"], h["packet_mode"],
                 len(h["dec_pts"]))]
    for i, (pt, profile) in enumerate(h["dec_pts"]):
        pieces.append("index:%u, pt:%u, profile:%u\r\n" % (i, pt, profile))
    return pieces


def audio_rt(head, a):
    return (head + "uiBitRate:%u, uiLost:%u, uiLostPkts:%u, uiDelay:%u, uiJitter:%u, fMos:%f\r\n"
            % (a["bit_rate"], a["lost"], a["lost_pkts"], a["delay"], a["jitter"], a["mos"]))


def video_rt(head, v):
    return (head + "acFramesize:%s, acProfile:%s, uiWidth:%u, uiHeight:%u, uiFramerate:%u, "
            "uiBitrate:%u, uiLost:%u, uiDelay:%u, uiJitter:%u, uiPktLossNum:%u\r\n"
            % (v["frame_size"], v["profile"], v["width"], v["height"], v["frame_rate"],
               v["bit_rate"], v["lost"], v["delay"], v["jitter"], v["pkt_loss_num"]))


def session_pieces(s):
    a, v, x, rt = s["audio"], s["video"], s["aux"], s["realtime"]
    pieces = ["\r\n--------------------Session--------------------\r\nssd:%u, callId:0x%x\r\n"
              % (s["id"], s["call_id"]),
              "\r\n--------------------Audio--------------------\r\n=====ip addr=====\r\n"
              + addr_line(a),
              audio_half("Encoder", a["encoder"]),
              audio_half("Decoder", a["decoder"]),
              "\r\n--------------------Video--------------------\r\n=====ip addr=====\r\n"
              + addr_line(v),
              video_encoder(v["encoder"], False)]
    pieces += video_decoder(v["decoder"])
    pieces.append("\r\n--------------------Aux--------------------\r\n=====ip addr=====\r\n"
                  + addr_line(x))
    pieces.append(video_encoder(x["encoder"], True))
    pieces += video_decoder(x["decoder"])
    pieces += [
        "\r\n\r\n--------------------RealTimeInfo--------------------\r\n",
        audio_rt("--------------------Audio--------------------\r\n=====Encoder=====\r\n",
                 rt["audio_send"]),
        audio_rt("=====Decoder=====\r\n", rt["audio_recv"]),
        video_rt("\r\n--------------------Video--------------------\r\n=====Encoder=====\r\n",
                 rt["video_send"]),
        video_rt("=====Decoder=====\r\n", rt["video_recv"]),
        video_rt("\r\n--------------------Aux--------------------\r\n=====Encoder=====\r\n",
                 rt["aux_send"]),
        video_rt("=====Decoder=====\r\n", rt["aux_recv"]),
    ]
    return pieces


def main():
    values = json.load(sys.stdin)
    pieces = config_pieces(values["config"]) if "config" in values else session_pieces(
        values["session"])
    if "--pieces" in sys.argv[1:]:
        sys.stdout.write("".join("%d\n" % len(p.encode()) for p in pieces))
    else:
        sys.stdout.buffer.write("".join(pieces).encode())


if __name__ == "__main__":
    main()
