#include <shell/acl/glob.h>

#include <vector>

namespace shell::acl {

bool glob_match(std::string_view pattern, std::string_view text, std::optional<char> separator)
{
    // Dynamic programming over (pattern position, text position); patterns are short, so the
    // quadratic table costs nothing and avoids the exponential backtracking of a naive matcher.
    size_t const n = pattern.size();
    size_t const m = text.size();
    std::vector<std::vector<bool>> dp(n + 1, std::vector<bool>(m + 1, false));
    dp[n][m] = true;
    for (size_t i = n; i-- > 0;) {
        bool const star = pattern[i] == '*';
        bool const double_star = star && i + 1 < n && pattern[i + 1] == '*';
        for (size_t j = m + 1; j-- > 0;) {
            if (double_star) {
                dp[i][j] = dp[i + 2][j] || (j < m && dp[i][j + 1]);
            } else if (star) {
                bool const may_eat = j < m && (!separator || text[j] != *separator);
                dp[i][j] = dp[i + 1][j] || (may_eat && dp[i][j + 1]);
            } else if (j < m && (pattern[i] == '?' || pattern[i] == text[j])) {
                dp[i][j] = dp[i + 1][j + 1];
            }
        }
    }
    return dp[0][0];
}

} // namespace shell::acl
