#include "CliCommand.h"

const std::vector<TSubcommand>& Subcommands() {
    static const std::vector<TSubcommand> all = {
        ListSubcommand,      ValidateSubcommand, ContractSubcommand,
        BenchmarkSubcommand, CompareSubcommand,  RankSubcommand,
    };
    return all;
}
