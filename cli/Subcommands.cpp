/*
 * Gives out the subcommand table and the joined worker jobs, each built once on the first call and
 * returned by reference to the same object afterwards.
 */
#include "bench/MeasuringJob.h"
#include "cli/CliCommand.h"
#include "validation/ParallelValidation.h"

namespace cli {

const std::vector<TSubcommand>& Subcommands() {
    static const std::vector<TSubcommand> all = {
        ListSubcommand,      ValidateSubcommand, ContractSubcommand,
        BenchmarkSubcommand, CompareSubcommand,  RankSubcommand,
    };
    return all;
}

const TWorkerJobs& CliWorkerJobs() {
    static const TWorkerJobs jobs = JoinWorkerJobs({ValidationWorkerJobs(), MeasuringWorkerJobs()});
    return jobs;
}

} // namespace cli
