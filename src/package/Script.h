#pragma once
// The one header a host includes to embed Script: the components, the node
// and descriptor classes for host functions, the errors and the framework
// stand-in they are built on.

#include "components/Func.h"
#include "components/Funcs.h"
#include "components/ScriptComponent.h"
#include "core/DataItems.h"
#include "core/Expr.h"
#include "core/Function.h"
#include "core/ScriptTypes.h"
#include "errors/ScriptExceptions.h"
#include "framework/Application.h"
#include "framework/Component.h"
#include "framework/Exception.h"
#include "framework/Format.h"
#include "framework/FormatSettings.h"
#include "framework/SysUtils.h"
#include "framework/Variant.h"
#include "tokenizer/Tokenizer.h"
#include "framework/Memo.h"
#include "framework/Palette.h"
#include "framework/TreeView.h"
#include "package/LanguageModule.h"
#include "package/Package.h"
#include "package/Resources.h"
