// fold_constant and depends as one translation asks them: the answers are
// remembered per node of the expression being translated.
#pragma once

#include <optional>

#include "kiv_ad/ad_error.h"
#include "kiv_ad/constant_folding.h"
#include "kiv_ad/sql_translation.h"
#include "substrait/algebra.pb.h"

namespace kiv_ad {

std::optional<FoldedConstant> fold_remembered(SqlTranslation& translation, const substrait::Expression& expression);

AdResult<bool> depends_remembered(SqlTranslation& translation, const substrait::Expression& expression);

}  // namespace kiv_ad
