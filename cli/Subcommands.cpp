#include "cli/CliCommand.h"

namespace cli {

const std::vector<TSubcommand>& Subcommands() {
    static const std::vector<TSubcommand> all = {
        ListSubcommand,      ValidateSubcommand, ContractSubcommand,
        BenchmarkSubcommand, CompareSubcommand,  RankSubcommand,
    };
    return all;
}

const TEntryJobs& CliEntryJobs() {
    static const TEntryJobs jobs = {
        {ContractJobName, &ContractJob},
        {BenchmarkJobName, &BenchmarkJob},
    };
    return jobs;
}

} // namespace cli
