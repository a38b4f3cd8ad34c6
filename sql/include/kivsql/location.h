#pragma once

namespace kivsql {

}  // namespace kivsql
