#pragma once
// The JSON document in full, for the code that reads one: the scene and template loaders, and
// the bodies of field codecs (this engine's built-in ones in FieldCodecs.cpp, the asset codecs
// of render, audio, gui and anim in their own .cpp files).
//
// A codec reads one field value, checks it, and stops the load through ctx.Fail with what was
// expected and what came (DescribeJson), so the message names the file and the JSON location:
//
//   void FieldCodec<Thing>::Read(const Json& j, Thing& v, LoadContext& ctx, const std::string& p) {
//     if (!j.is_string()) ctx.Fail(p, "expected a thing's name, got " + DescribeJson(j));
//     ...
//   }
//
// Headers declare their codecs against platform/data/Reflection.h alone.
#include <nlohmann/json.hpp>

#include "platform/data/Reflection.h"
